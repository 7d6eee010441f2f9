// The secure random source and SHA-256 on Windows: BCrypt.
#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include "firebase/browser/oauth_crypto.h"

namespace firebase {
namespace browser {

// BCryptGenRandom takes a ULONG count, so larger requests go in pieces of at most 2^30 bytes.
// Three times 2^30 plus 5 bytes take four calls.
bool SecureRandomBytes(void* out, size_t size) {
  auto* bytes = static_cast<unsigned char*>(out);
  while (size > 0) {
    ULONG piece = size > 0x40000000 ? 0x40000000 : static_cast<ULONG>(size);
    // A null algorithm handle together with BCRYPT_USE_SYSTEM_PREFERRED_RNG selects the system's
    // default random generator.
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, piece,
                                        BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
      return false;
    }
    bytes += piece;
    size -= piece;
  }
  return true;
}

// Opens the SHA-256 provider on each call and closes it before returning, so calls share no
// handle.
bool Sha256(std::string_view data, std::string* digest) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(
          &algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
    return false;
  }
  BCRYPT_HASH_HANDLE hash = nullptr;
  unsigned char out[32];
  bool ok = BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0,
                                            nullptr, 0, 0)) &&
            BCRYPT_SUCCESS(BCryptHashData(
                hash, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data())),
                static_cast<ULONG>(data.size()), 0)) &&
            BCRYPT_SUCCESS(BCryptFinishHash(hash, out, sizeof(out), 0));
  // The hash object is destroyed before its provider is closed. On failure, `digest` is left as it
  // was.
  if (hash != nullptr) BCryptDestroyHash(hash);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  if (ok) digest->assign(reinterpret_cast<const char*>(out), sizeof(out));
  return ok;
}

}  // namespace browser
}  // namespace firebase
