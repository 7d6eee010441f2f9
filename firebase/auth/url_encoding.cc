/*
 * Turns a byte string into text for a URL query or form body: letters, digits and "-._~" are
 * copied, and any other byte becomes a percent sign plus two uppercase hex digits. FormEncode
 * differs only in also keeping '*' and writing a blank as '+'.
 */
#include "firebase/auth/url_encoding.h"

namespace firebase {
namespace auth {

namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
}

void AppendEscaped(unsigned char c, std::string* out) {
  static const char kHex[] = "0123456789ABCDEF";
  out->push_back('%');
  // c is unsigned, so c >> 4 stays in 0..15 even for bytes above 0x7F.
  out->push_back(kHex[c >> 4]);
  out->push_back(kHex[c & 0x0f]);
}

}  // namespace

std::string FormEncode(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (unsigned char c : value) {
    if (IsUnreserved(c) || c == '*') {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      AppendEscaped(c, &out);
    }
  }
  return out;
}

std::string PercentEncode(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (unsigned char c : value) {
    if (IsUnreserved(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      AppendEscaped(c, &out);
    }
  }
  return out;
}

}  // namespace auth
}  // namespace firebase
