// The ID token a provider's token endpoint sends: a JWT whose payload is
// base64url text of JSON claims. The input serves as the whole token and,
// encoded, as the claims, so that both the decoding and the JSON reader
// are reached; each is checked against the expectations of a Google-like
// and a Microsoft-like (tenant issuer, max_age) sign-in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "firebase/auth/id_token_claims.h"
#include "firebase/util/base64.h"

namespace {

void Check(const std::string& token) {
  firebase::auth::IdTokenExpectations expected;
  expected.issuer = "https://id.test";
  expected.client_id = "c1";
  expected.nonce = "n";
  expected.now = 1700000000;
  std::string error;
  if (!firebase::auth::CheckIdTokenClaims(token, expected, &error) &&
      error.empty()) {
    std::abort();
  }
  expected.issuer = "https://login.microsoftonline.com/{tenantid}/v2.0";
  expected.microsoft_tenant_issuer = true;
  expected.max_age_seconds = 60;
  error.clear();
  if (!firebase::auth::CheckIdTokenClaims(token, expected, &error) &&
      error.empty()) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  Check(input);
  std::string payload;
  firebase::Base64EncodeUrlSafe(input, &payload);
  while (!payload.empty() && payload.back() == '=') payload.pop_back();
  Check("eyJhbGciOiJub25lIn0." + payload + ".");
  // The issuer pattern against outside text, as a redirect's "iss".
  firebase::auth::IssuerMatches(
      "https://login.microsoftonline.com/{tenantid}/v2.0", true, input);
  return 0;
}
