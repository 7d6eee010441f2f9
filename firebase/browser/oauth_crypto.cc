#include "firebase/browser/oauth_crypto.h"

#include <vector>

#include "firebase/util/base64.h"

namespace firebase {
namespace browser {

namespace {

// base64url without the padding that PKCE, state and nonce texts omit.
std::string Base64UrlNoPadding(std::string_view bytes) {
  std::string text;
  if (!Base64EncodeUrlSafe(bytes, &text)) return std::string();
  while (!text.empty() && text.back() == '=') text.pop_back();
  return text;
}

}  // namespace

std::string NewRandomToken(size_t bytes) {
  std::vector<unsigned char> random(bytes);
  if (bytes == 0 || !SecureRandomBytes(random.data(), random.size())) {
    return std::string();
  }
  return Base64UrlNoPadding(std::string_view(
      reinterpret_cast<const char*>(random.data()), random.size()));
}

std::string PkceChallengeS256(std::string_view verifier) {
  std::string digest;
  if (!Sha256(verifier, &digest)) return std::string();
  return Base64UrlNoPadding(digest);
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  // Read through a volatile so the loop is not cut short.
  volatile unsigned char result = difference;
  return result == 0;
}

}  // namespace browser
}  // namespace firebase
