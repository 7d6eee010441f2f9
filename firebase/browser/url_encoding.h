#ifndef FIREBASE_BROWSER_URL_ENCODING_H_
#define FIREBASE_BROWSER_URL_ENCODING_H_

#include <optional>
#include <string>
#include <string_view>

namespace firebase {
namespace browser {

// application/x-www-form-urlencoded value: letters, digits and "-._~*"
// stay as they are, a blank becomes "+", every other byte "%XX". Tokens
// made of the usual token alphabet come out unchanged.
std::string FormEncode(std::string_view value);

// A URL query value: letters, digits and "-._~" stay, every other byte
// becomes "%XX". Valid API keys come out unchanged.
std::string PercentEncode(std::string_view value);

// The reverse of FormEncode: "%XX" becomes its byte, "+" a blank; a "%"
// not followed by two hex digits stays as it is.
std::string FormDecode(std::string_view value);

// The value of the first parameter `name` in the query of `url` (after
// its first "?", up to a "#"), decoded; nothing when there is none.
std::optional<std::string> QueryParameter(std::string_view url,
                                          std::string_view name);

}  // namespace browser
}  // namespace firebase

#endif  // FIREBASE_BROWSER_URL_ENCODING_H_
