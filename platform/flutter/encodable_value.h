#ifndef PLATFORM_FLUTTER_ENCODABLE_VALUE_H_
#define PLATFORM_FLUTTER_ENCODABLE_VALUE_H_

#include <any>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <typeinfo>
#include <variant>
#include <vector>

namespace flutter {

class EncodableValue;

using EncodableList = std::vector<EncodableValue>;
using EncodableMap = std::map<EncodableValue, EncodableValue>;

// A value of a program type (a record, say) carried in an EncodableValue.
// Only a serializer that knows the type can write it; see
// StandardCodecSerializer. Read the value back with std::any_cast:
//   const auto* custom = std::get_if<CustomEncodableValue>(&value);
//   if (custom && custom->type() == typeid(Record))
//     Record record = std::any_cast<Record>(*custom);
//
// Custom values have no natural order or equality; they compare by
// identity (two separate objects are never equal, and a copy is another
// object).
//
// Thread-safety: a plain value type.
class CustomEncodableValue {
 public:
  explicit CustomEncodableValue(const std::any& value) : value_(value) {}
  template <typename T>
  explicit CustomEncodableValue(const T& value) : value_(value) {}

  operator std::any&() { return value_; }
  operator const std::any&() const { return value_; }

  const std::type_info& type() const noexcept { return value_.type(); }

  bool operator<(const CustomEncodableValue& other) const {
    return std::less<const void*>()(this, &other);
  }
  bool operator==(const CustomEncodableValue& other) const {
    return this == &other;
  }

 private:
  std::any value_;
};

namespace internal {
// The order of the alternatives is part of the type: it decides index()
// and how values of different types sort in an EncodableMap.
using EncodableValueVariant =
    std::variant<std::monostate, bool, int32_t, int64_t, double, std::string,
                 std::vector<uint8_t>, std::vector<int32_t>,
                 std::vector<int64_t>, std::vector<double>, EncodableList,
                 EncodableMap, CustomEncodableValue, std::vector<float>>;
}  // namespace internal

// A value carried by the standard message codec: null (std::monostate),
// bool, int32_t, int64_t, double, std::string, uint8/int32/int64/double/
// float vectors, EncodableList, EncodableMap or CustomEncodableValue. Use it
// like the std::variant it is: std::get, std::get_if, std::holds_alternative.
//
// Values order first by alternative, then by content; doubles order with
// every NaN equal to each other and above all numbers, so that any decoded
// map key keeps the map's ordering sound.
//
// Thread-safety: a plain value type.
class EncodableValue : public internal::EncodableValueVariant {
 public:
  using super = internal::EncodableValueVariant;
  using super::super;
  using super::operator=;

  EncodableValue() = default;

  // A string literal makes a string, never a bool.
  explicit EncodableValue(const char* string) : super(std::string(string)) {}
  EncodableValue& operator=(const char* string) {
    super::operator=(std::string(string));
    return *this;
  }

  bool IsNull() const { return std::holds_alternative<std::monostate>(*this); }

  // The value of an int32_t or int64_t alternative, widened. Throws
  // std::bad_variant_access for any other alternative (as std::get does).
  int64_t LongValue() const;

  friend bool operator<(const EncodableValue& lhs, const EncodableValue& rhs);
  // Declared so that comparisons never fall back to std::variant's own
  // three-way comparison, whose constraints recurse through EncodableList.
  friend std::weak_ordering operator<=>(const EncodableValue& lhs,
                                        const EncodableValue& rhs);
  friend bool operator==(const EncodableValue& lhs, const EncodableValue& rhs) {
    return static_cast<const super&>(lhs) == static_cast<const super&>(rhs);
  }
};

// Readable text of a value ("null", 42, "text", [1, 2], {"k": true}, ...),
// for logs, demonstrations and test failure messages.
std::ostream& operator<<(std::ostream& out, const EncodableValue& value);
// GoogleTest prints values through this.
void PrintTo(const EncodableValue& value, std::ostream* out);

}  // namespace flutter

#endif  // PLATFORM_FLUTTER_ENCODABLE_VALUE_H_
