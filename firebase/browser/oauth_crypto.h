#ifndef FIREBASE_BROWSER_OAUTH_CRYPTO_H_
#define FIREBASE_BROWSER_OAUTH_CRYPTO_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace firebase {
namespace browser {

// The few cryptographic pieces of a browser sign-in: the system's secure
// random source (getrandom on Linux, BCryptGenRandom on Windows), SHA-256
// (OpenSSL's libcrypto on Linux, BCrypt on Windows) and the PKCE values
// built from them. Thread-safe.

// Fills `out` with `size` bytes from the system's secure random source.
// False when the source fails; `out` is then not to be used.
bool SecureRandomBytes(void* out, size_t size);

// The SHA-256 digest of `data` (32 bytes) into `digest`. False on failure.
bool Sha256(std::string_view data, std::string* digest);

// `bytes` secure random bytes as unpadded base64url text (43 characters
// for 32 bytes: a PKCE verifier, a state or a nonce). Empty on failure.
std::string NewRandomToken(size_t bytes = 32);

// The PKCE S256 challenge of `verifier`: base64url of its SHA-256, no
// padding. Empty on failure.
std::string PkceChallengeS256(std::string_view verifier);

// Equal texts, compared in time that depends on the lengths only, so that
// a peer guessing a state learns nothing from how long the answer takes.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

}  // namespace browser
}  // namespace firebase

#endif  // FIREBASE_BROWSER_OAUTH_CRYPTO_H_
