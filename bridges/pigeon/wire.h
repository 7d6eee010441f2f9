#ifndef BRIDGES_PIGEON_WIRE_H_
#define BRIDGES_PIGEON_WIRE_H_

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "platform/flutter/encodable_value.h"

namespace pigeon {

// How the fields of records and the arguments and answers of operations
// travel as EncodableValues.
//
// A type is either one of the standard alternatives below, carried as
// itself, or a record, carried as a custom value holding the record (its
// serializer writes the type code). A record class names itself in
// `static constexpr char kRecordName[]`, for error texts.
//
// int64_t is read from a 32-bit or a 64-bit value (the standard codec
// sends small numbers as 32-bit values) and always written as 64-bit. An
// enum travels as the 32-bit index of its enumerator; its underlying type
// is int32_t, so an index it does not name is kept as it came.

template <typename T>
inline constexpr bool kIsStandardType =
    std::is_same_v<T, std::string> || std::is_same_v<T, bool> ||
    std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t> ||
    std::is_same_v<T, double> || std::is_same_v<T, flutter::EncodableList> ||
    std::is_same_v<T, flutter::EncodableMap>;

// The T that `value` holds, or nothing when it holds anything else
// (null included).
template <typename T>
std::optional<T> ReadAs(const flutter::EncodableValue& value) {
  if constexpr (std::is_same_v<T, int64_t>) {
    if (const auto* small = std::get_if<int32_t>(&value)) return *small;
    if (const auto* large = std::get_if<int64_t>(&value)) return *large;
    return std::nullopt;
  } else if constexpr (std::is_enum_v<T>) {
    static_assert(std::is_same_v<std::underlying_type_t<T>, int32_t>);
    if (const auto* index = std::get_if<int32_t>(&value)) {
      return static_cast<T>(*index);
    }
    return std::nullopt;
  } else if constexpr (kIsStandardType<T>) {
    if (const auto* held = std::get_if<T>(&value)) return *held;
    return std::nullopt;
  } else {
    const auto* custom = std::get_if<flutter::CustomEncodableValue>(&value);
    if (custom == nullptr || custom->type() != typeid(T)) return std::nullopt;
    return std::any_cast<const T&>(static_cast<const std::any&>(*custom));
  }
}

template <typename T>
flutter::EncodableValue ToWire(const T& value) {
  if constexpr (std::is_enum_v<T>) {
    return flutter::EncodableValue(static_cast<int32_t>(value));
  } else if constexpr (kIsStandardType<T>) {
    return flutter::EncodableValue(value);
  } else {
    return flutter::CustomEncodableValue(value);
  }
}

// An absent optional field is written as null.
template <typename T>
flutter::EncodableValue ToWire(const std::optional<T>& value) {
  return value ? ToWire(*value) : flutter::EncodableValue();
}
template <typename T>
flutter::EncodableValue ToWire(const std::unique_ptr<T>& value) {
  return value ? ToWire(*value) : flutter::EncodableValue();
}

// What `value` holds, in words ("a string", "null", ...), for error texts.
std::string_view DescribeType(const flutter::EncodableValue& value);

// What a T is in words, for error texts.
template <typename T>
std::string ExpectedType() {
  if constexpr (std::is_same_v<T, std::string>) {
    return "a string";
  } else if constexpr (std::is_same_v<T, bool>) {
    return "a boolean";
  } else if constexpr (std::is_same_v<T, int32_t> ||
                       std::is_same_v<T, int64_t> || std::is_enum_v<T>) {
    return "an integer";
  } else if constexpr (std::is_same_v<T, double>) {
    return "a double";
  } else if constexpr (std::is_same_v<T, flutter::EncodableList>) {
    return "a list";
  } else if constexpr (std::is_same_v<T, flutter::EncodableMap>) {
    return "a map";
  } else {
    return std::string("a ") + T::kRecordName;
  }
}

}  // namespace pigeon

#endif  // BRIDGES_PIGEON_WIRE_H_
