#ifndef FIREBASE_AUTH_ID_TOKEN_CLAIMS_H_
#define FIREBASE_AUTH_ID_TOKEN_CLAIMS_H_

#include <cstdint>
#include <string>

namespace firebase {
namespace auth {

// What an OpenID Connect ID token must say before the engine uses it.
struct IdTokenExpectations {
  // The exact "iss" value. With `microsoft_tenant_issuer` set, this is a
  // pattern holding "{tenantid}", which the token's own "tid" claim fills
  // (Microsoft's multi-tenant issuers).
  std::string issuer;
  bool microsoft_tenant_issuer = false;
  // "aud" must be this client ID or a list holding it (then "azp", when
  // present, must name it too).
  std::string client_id;
  // "nonce" must equal this, compared in constant time.
  std::string nonce;
  // Seconds since the epoch; "exp" must lie after now minus the leeway.
  int64_t now = 0;
  int64_t leeway_seconds = 60;
};

// Checks the claims of `id_token` (a JWT in compact form) against
// `expected`. The signature is not checked: the token comes straight from
// the provider's token endpoint over TLS, which authenticates it. True
// when every check passes; otherwise false with `error` saying which
// claim failed (never the token's text).
//
// Thread-safety: a pure function.
bool CheckIdTokenClaims(const std::string& id_token,
                        const IdTokenExpectations& expected,
                        std::string* error);

}  // namespace auth
}  // namespace firebase

#endif  // FIREBASE_AUTH_ID_TOKEN_CLAIMS_H_
