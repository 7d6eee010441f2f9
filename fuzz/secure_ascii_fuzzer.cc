// AsciiToBinary with arbitrary stored text. Whatever decodes must come back
// from BinaryToAscii as text that decodes to the same bytes; whatever does
// not must leave the output empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "firebase/secure/user_secure_manager.h"

using firebase::app::secure::UserSecureManager;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string stored(reinterpret_cast<const char*>(data), size);
  std::string decoded = "not empty";
  if (!UserSecureManager::AsciiToBinary(stored, &decoded)) {
    if (!decoded.empty()) std::abort();
    return 0;
  }
  std::string encoded, again;
  UserSecureManager::BinaryToAscii(decoded, &encoded);
  if (encoded.empty() || encoded[0] != '#' ||
      !UserSecureManager::AsciiToBinary(encoded, &again) || again != decoded) {
    std::abort();
  }
  return 0;
}
