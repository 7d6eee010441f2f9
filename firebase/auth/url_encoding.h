#ifndef FIREBASE_AUTH_URL_ENCODING_H_
#define FIREBASE_AUTH_URL_ENCODING_H_

#include <string>
#include <string_view>

namespace firebase {
namespace auth {

// application/x-www-form-urlencoded value: letters, digits and "-._~*"
// stay as they are, a blank becomes "+", every other byte "%XX". Tokens
// made of the usual token alphabet come out unchanged.
std::string FormEncode(std::string_view value);

// A URL query value: letters, digits and "-._~" stay, every other byte
// becomes "%XX". Valid API keys come out unchanged.
std::string PercentEncode(std::string_view value);

}  // namespace auth
}  // namespace firebase

#endif  // FIREBASE_AUTH_URL_ENCODING_H_
