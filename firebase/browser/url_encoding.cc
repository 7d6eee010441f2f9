/*
 * Encodes and decodes URL text one byte at a time. FormEncode and PercentEncode both keep the
 * unreserved set and write every other byte as uppercase "%XX" through AppendEscaped; FormEncode
 * also keeps '*' and writes a blank as '+'. FormDecode reverses form encoding. QueryParameter cuts
 * out a URL's query, splits it at '&' and '=', and form-decodes names before comparing them.
 */
#include "firebase/browser/url_encoding.h"

namespace firebase {
namespace browser {

namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
}

void AppendEscaped(unsigned char c, std::string* out) {
  static const char kHex[] = "0123456789ABCDEF";
  out->push_back('%');
  // High nibble first, then low, in uppercase: '!' (0x21) gives "%21", and byte 0xC3 gives "%C3".
  out->push_back(kHex[c >> 4]);
  out->push_back(kHex[c & 0x0f]);
}

// -1 marks a non-hex character, so that FormDecode can keep a bad escape as literal text. Both
// letter cases are accepted.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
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

std::string FormDecode(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    // Every '+' becomes a blank. A '+' that must survive decoding has to arrive as "%2B".
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%' && i + 2 < value.size() &&
               HexValue(value[i + 1]) >= 0 && HexValue(value[i + 2]) >= 0) {
      // Reached only when two hex digits follow the '%': "%21" gives 2*16+1 = 33, which is '!',
      // and i then skips both digits.
      out.push_back(static_cast<char>(HexValue(value[i + 1]) * 16 +
                                      HexValue(value[i + 2])));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::optional<std::string> QueryParameter(std::string_view url,
                                          std::string_view name) {
  size_t question = url.find('?');
  if (question == std::string_view::npos) return std::nullopt;
  std::string_view query = url.substr(question + 1);
  // With no '#', find returns npos and substr keeps the whole query.
  query = query.substr(0, query.find('#'));
  while (!query.empty()) {
    size_t end = query.find('&');
    std::string_view pair = query.substr(0, end);
    size_t equals = pair.find('=');
    // The name is decoded before it is compared, so "a%20b" matches "a b". A pair without '=' is
    // all name.
    if (FormDecode(pair.substr(0, equals)) == name) {
      return equals == std::string_view::npos
                 ? std::string()
                 : FormDecode(pair.substr(equals + 1));
    }
    // The last pair has no '&' after it, so the loop ends here.
    if (end == std::string_view::npos) break;
    query.remove_prefix(end + 1);
  }
  return std::nullopt;
}

}  // namespace browser
}  // namespace firebase
