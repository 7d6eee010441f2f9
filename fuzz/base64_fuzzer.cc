// Base64Decode with arbitrary text; whatever decodes must encode back to
// the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "firebase/util/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::string decoded;
  if (!firebase::Base64Decode(input, &decoded)) return 0;
  std::string encoded, again;
  firebase::Base64EncodeUrlSafe(decoded, &encoded);
  if (!firebase::Base64Decode(encoded, &again) || again != decoded) {
    std::abort();
  }
  // In place, as callers may decode.
  std::string in_place = input;
  if (!firebase::Base64Decode(in_place, &in_place) || in_place != decoded) {
    std::abort();
  }
  return 0;
}
