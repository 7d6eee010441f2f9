#ifndef FIREBASE_UTIL_BASE64_H_
#define FIREBASE_UTIL_BASE64_H_

#include <string>
#include <string_view>

namespace firebase {

// Base64 in the standard ("+/") or URL-safe ("-_") alphabet. Encodings
// carry no "=" padding. `output` may be the string that `input` views
// (decoding in place); on failure it is left as it was.
//
// Thread-safety: reentrant.

// Standard alphabet, trailing "=" removed. False only for a null output.
bool Base64Encode(std::string_view input, std::string* output);
// URL-safe alphabet, trailing "=" removed. False only for a null output.
bool Base64EncodeUrlSafe(std::string_view input, std::string* output);

// Accepts either alphabet, with or without padding. Rejects a length of
// 4n+1, characters outside the alphabets, "=" anywhere but the end of the
// last group (at most two, never in its first two places), and a padded
// final group whose leftover bits are not zero.
bool Base64Decode(std::string_view input, std::string* output);

}  // namespace firebase

#endif  // FIREBASE_UTIL_BASE64_H_
