/*
 * Names the alternative that an EncodableValue holds, in the words error texts use, to set beside
 * ExpectedType's name for the expected type.
 */
#include "bridges/pigeon/wire.h"

#include <variant>
#include <vector>

namespace pigeon {

std::string_view DescribeType(const flutter::EncodableValue& value) {
  // Visits the underlying std::variant, reached through the cast to EncodableValue::super, so each
  // held type picks its branch at compile time.
  return std::visit(
      [](const auto& held) -> std::string_view {
        using T = std::decay_t<decltype(held)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return "null";
        } else if constexpr (std::is_same_v<T, bool>) {
          return "a boolean";
        } else if constexpr (std::is_same_v<T, int32_t>) {
          return "a 32-bit integer";
        } else if constexpr (std::is_same_v<T, int64_t>) {
          return "a 64-bit integer";
        } else if constexpr (std::is_same_v<T, double>) {
          return "a double";
        } else if constexpr (std::is_same_v<T, std::string>) {
          return "a string";
        } else if constexpr (std::is_same_v<T, flutter::EncodableList>) {
          return "a list";
        } else if constexpr (std::is_same_v<T, flutter::EncodableMap>) {
          return "a map";
        } else if constexpr (std::is_same_v<T, flutter::CustomEncodableValue>) {
          return "a record";
        } else {
          // Every alternative not named above lands here and is called a typed array.
          return "a typed array";
        }
      },
      static_cast<const flutter::EncodableValue::super&>(value));
}

}  // namespace pigeon
