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
  // When not negative (the request's max_age): "auth_time" must be there
  // and no more than this many seconds (plus the leeway) before now.
  int64_t max_age_seconds = -1;
};

// Whether `actual` is the issuer `expected` names. With
// `microsoft_tenant_issuer`, "{tenantid}" in `expected` stands for the
// tenant `tenant_id`, or, when that is empty, for any plain tenant
// identifier (a redirect names no tenant of its own).
//
// Thread-safety: a pure function.
bool IssuerMatches(const std::string& expected, bool microsoft_tenant_issuer,
                   const std::string& actual,
                   const std::string& tenant_id = std::string());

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
