// The secure random source and SHA-256 on Linux: getrandom and libcrypto.
#include <errno.h>
#include <openssl/evp.h>
#include <sys/random.h>

#include "firebase/browser/oauth_crypto.h"

namespace firebase {
namespace browser {

bool SecureRandomBytes(void* out, size_t size) {
  auto* bytes = static_cast<unsigned char*>(out);
  size_t done = 0;
  while (done < size) {
    // Blocks only until the kernel's pool has been seeded once at boot.
    ssize_t got = getrandom(bytes + done, size - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(got);
  }
  return true;
}

bool Sha256(std::string_view data, std::string* digest) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), out, &size, EVP_sha256(), nullptr) !=
      1) {
    return false;
  }
  digest->assign(reinterpret_cast<const char*>(out), size);
  return true;
}

}  // namespace browser
}  // namespace firebase
