/*
 * Implements EncodableValue's ordering, printing and integer accessor. operator< compares the
 * alternative index first, then visits Less, which picks a NaN-aware order for floating values,
 * key-then-value order for map entries, element-wise recursion for lists and the type's own <
 * otherwise. operator<=> is built from two operator< calls, so it always agrees with map ordering;
 * operator<< visits values the same way, recursing into lists and maps.
 */
#include "platform/flutter/encodable_value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <type_traits>

namespace flutter {

namespace {

// A strict weak order over all doubles: NaNs are equal to each other and
// greater than every number (operator< alone is no order once NaN appears).
bool DoubleLess(double a, double b) {
  // A NaN first argument is never less, even than another NaN; for example (1.0, NaN) gives true
  // while (NaN, 1.0) and (NaN, NaN) give false, so all NaNs are equivalent.
  if (std::isnan(a)) return false;
  if (std::isnan(b)) return true;
  return a < b;
}

template <typename T>
bool Less(const T& a, const T& b) {
  if constexpr (std::is_same_v<T, std::monostate>) {
    return false;
  } else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>) {
    return DoubleLess(a, b);
  } else if constexpr (std::is_same_v<T, std::vector<double>> ||
                       std::is_same_v<T, std::vector<float>>) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        DoubleLess);
  } else if constexpr (std::is_same_v<T, EncodableMap>) {
    // Entries compare key first; the value decides only when the keys are equivalent.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](const auto& x, const auto& y) {
                                          if (x.first < y.first) return true;
                                          if (y.first < x.first) return false;
                                          return x.second < y.second;
                                        });
  } else if constexpr (std::is_same_v<T, EncodableList>) {
    // Recurses through EncodableValue's operator<; for example [1, 9] < [2] because 1 < 2 decides
    // at the first element.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
  } else {
    // CustomEncodableValue lands here and compares by address.
    return a < b;
  }
}

void PrintDouble(std::ostream& out, double value) {
  char text[32];
  // With no format given, to_chars writes the shortest text that reads back to the same value; the
  // buffer is not null-terminated, so only the written span is output.
  auto result = std::to_chars(text, text + sizeof(text), value);
  out.write(text, result.ptr - text);
}

void PrintString(std::ostream& out, const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  out << '"';
  // Iterating as unsigned char keeps bytes 0x80 and above positive, so UTF-8 passes through
  // instead of meeting the c < 0x20 test.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out << '\\' << c;
    } else if (c < 0x20 || c == 0x7f) {
      // A newline (0x0a), for example, prints as \x0a.
      out << "\\x" << kHex[c >> 4] << kHex[c & 0xf];
    } else {
      out << c;
    }
  }
  out << '"';
}

template <typename T>
void PrintArray(std::ostream& out, const char* tag, const std::vector<T>& v) {
  out << tag << '[';
  for (size_t i = 0; i < v.size(); ++i) {
    if (i > 0) out << ", ";
    if constexpr (std::is_floating_point_v<T>) {
      PrintDouble(out, v[i]);
    } else {
      // Widening makes uint8_t elements print as numbers, not characters.
      out << static_cast<int64_t>(v[i]);
    }
  }
  out << ']';
}

}  // namespace

int64_t EncodableValue::LongValue() const {
  // Any alternative other than int32_t goes to std::get<int64_t>, which throws unless the value
  // holds int64_t.
  if (const auto* value = std::get_if<int32_t>(this)) return *value;
  return std::get<int64_t>(*this);
}

bool operator<(const EncodableValue& lhs, const EncodableValue& rhs) {
  // Different alternatives order by variant position: int32_t 1 (index 2) sorts before int64_t 1
  // (index 3).
  if (lhs.index() != rhs.index()) return lhs.index() < rhs.index();
  return std::visit(
      [&rhs](const auto& a) {
        using T = std::decay_t<decltype(a)>;
        return Less(a, std::get<T>(rhs));
      },
      static_cast<const EncodableValue::super&>(lhs));
}

std::weak_ordering operator<=>(const EncodableValue& lhs,
                               const EncodableValue& rhs) {
  // Neither side being less means equivalent, which groups all NaNs together; hence a weak rather
  // than strong ordering.
  if (lhs < rhs) return std::weak_ordering::less;
  if (rhs < lhs) return std::weak_ordering::greater;
  return std::weak_ordering::equivalent;
}

std::ostream& operator<<(std::ostream& out, const EncodableValue& value) {
  std::visit(
      [&out](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          out << "null";
        } else if constexpr (std::is_same_v<T, bool>) {
          out << (v ? "true" : "false");
        } else if constexpr (std::is_same_v<T, int32_t>) {
          out << v;
        } else if constexpr (std::is_same_v<T, int64_t>) {
          out << v << 'L';
        } else if constexpr (std::is_same_v<T, double>) {
          PrintDouble(out, v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          PrintString(out, v);
        } else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) {
          PrintArray(out, "u8", v);
        } else if constexpr (std::is_same_v<T, std::vector<int32_t>>) {
          PrintArray(out, "i32", v);
        } else if constexpr (std::is_same_v<T, std::vector<int64_t>>) {
          PrintArray(out, "i64", v);
        } else if constexpr (std::is_same_v<T, std::vector<double>>) {
          PrintArray(out, "f64", v);
        } else if constexpr (std::is_same_v<T, std::vector<float>>) {
          PrintArray(out, "f32", v);
        } else if constexpr (std::is_same_v<T, EncodableList>) {
          out << '[';
          for (size_t i = 0; i < v.size(); ++i) {
            if (i > 0) out << ", ";
            out << v[i];
          }
          out << ']';
        } else if constexpr (std::is_same_v<T, EncodableMap>) {
          out << '{';
          const char* separator = "";
          for (const auto& [key, item] : v) {
            out << separator << key << ": " << item;
            separator = ", ";
          }
          out << '}';
        } else {
          static_assert(std::is_same_v<T, CustomEncodableValue>);
          // type().name() is implementation-defined, so this text varies between compilers.
          out << "<custom " << v.type().name() << '>';
        }
      },
      static_cast<const EncodableValue::super&>(value));
  return out;
}

void PrintTo(const EncodableValue& value, std::ostream* out) { *out << value; }

}  // namespace flutter
