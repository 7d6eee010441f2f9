/*
 * Checks a JWT ID token's payload claims against what the sign-in expected: issuer (with an
 * optional tenant placeholder), audience and authorized party, expiry, authentication age when
 * max_age was asked for, and nonce. The payload is base64url-decoded and parsed into a Variant
 * map. Each check has its own error message and the first failure ends the call, so the order of
 * the checks decides which message a caller sees.
 */
#include "firebase/auth/id_token_claims.h"

#include <string_view>

#include "firebase/browser/oauth_crypto.h"
#include "firebase/util/base64.h"
#include "firebase/util/variant.h"
#include "firebase/util/variant_json.h"

namespace firebase {
namespace auth {

using browser::ConstantTimeEquals;

namespace {

// The JWT payload's JSON text, or false.
bool DecodePayload(const std::string& token, std::string* json) {
  // The payload is the text between the first two dots; a token with fewer than two dots is
  // rejected.
  size_t first = token.find('.');
  if (first == std::string::npos) return false;
  size_t second = token.find('.', first + 1);
  if (second == std::string::npos) return false;
  std::string payload = token.substr(first + 1, second - first - 1);
  // base64url without padding, as JWTs carry it.
  for (char& c : payload) {
    if (c == '-') c = '+';
    if (c == '_') c = '/';
  }
  while (payload.size() % 4 != 0) payload.push_back('=');
  // An embedded NUL is refused because the JSON is later parsed through c_str(), which would stop
  // at it.
  return Base64Decode(payload, json) && json->find('\0') == std::string::npos;
}

bool AudienceHolds(const Variant& claims, const std::string& client_id,
                   bool* several) {
  const Variant* aud = JsonMember(claims, "aud");
  *several = false;
  if (aud == nullptr) return false;
  if (aud->is_string()) return aud->string_view() == client_id;
  if (!aud->is_vector()) return false;
  *several = aud->vector().size() > 1;
  for (const Variant& entry : aud->vector()) {
    if (entry.is_string() && entry.string_view() == client_id) return true;
  }
  return false;
}

constexpr std::string_view kTenantPlaceholder = "{tenantid}";

// Tenant IDs are limited to letters, digits and '-', so a tenant segment cannot bring '/', '.' or
// other characters into the issuer.
bool IsPlainTenant(std::string_view tid) {
  if (tid.empty()) return false;
  for (char c : tid) {
    bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                 (c >= 'A' && c <= 'Z') || c == '-';
    if (!plain) return false;
  }
  return true;
}

double NumberOf(const Variant& value) {
  // A numeric claim may be parsed as an integer or as a double; both are compared as double.
  return value.is_int64() ? static_cast<double>(value.int64_value())
                          : value.double_value();
}

}  // namespace

bool IssuerMatches(const std::string& expected, bool microsoft_tenant_issuer,
                   const std::string& actual, const std::string& tenant_id) {
  if (expected.empty()) return false;
  size_t at = expected.find(kTenantPlaceholder);
  // Without the flag, or without the placeholder, the issuer must match exactly.
  if (!microsoft_tenant_issuer || at == std::string::npos) {
    return actual == expected;
  }
  std::string_view prefix(expected.data(), at);
  std::string_view suffix =
      std::string_view(expected).substr(at + kTenantPlaceholder.size());
  std::string_view given(actual);
  if (given.size() < prefix.size() + suffix.size() ||
      given.substr(0, prefix.size()) != prefix ||
      given.substr(given.size() - suffix.size()) != suffix) {
    return false;
  }
  std::string_view tenant =
      given.substr(prefix.size(), given.size() - prefix.size() - suffix.size());
  if (!IsPlainTenant(tenant)) return false;
  // An empty tenant_id accepts any plain tenant; CheckIdTokenClaims passes the token's tid, so the
  // issuer's tenant must equal that claim.
  return tenant_id.empty() || tenant == tenant_id;
}

bool CheckIdTokenClaims(const std::string& id_token,
                        const IdTokenExpectations& expected,
                        std::string* error) {
  std::string json;
  Variant claims;
  if (DecodePayload(id_token, &json)) claims = JsonToVariant(json.c_str());
  if (!claims.is_map()) {
    *error = "the ID token could not be read";
    return false;
  }
  // Microsoft's multi-tenant issuer names the token's own tenant ("tid").
  std::string tid = JsonStringMember(claims, "tid");
  // With the tenant flag the tid claim must itself be plain, even when the expected issuer has no
  // placeholder.
  if ((expected.microsoft_tenant_issuer && !IsPlainTenant(tid)) ||
      !IssuerMatches(expected.issuer, expected.microsoft_tenant_issuer,
                     JsonStringMember(claims, "iss"), tid)) {
    *error = "the ID token was issued by another issuer";
    return false;
  }
  bool several = false;
  if (!AudienceHolds(claims, expected.client_id, &several)) {
    *error = "the ID token is meant for another client";
    return false;
  }
  const Variant* azp = JsonMember(claims, "azp");
  // With several audiences the authorized party must be this client; a
  // party named with a single audience must be it too.
  if ((several && azp == nullptr) ||
      (azp != nullptr &&
       !(azp->is_string() && azp->string_view() == expected.client_id))) {
    *error = "the ID token was issued to another client";
    return false;
  }
  const Variant* exp = JsonMember(claims, "exp");
  if (exp == nullptr || !exp->is_numeric()) {
    *error = "the ID token has no expiry";
    return false;
  }
  // With now 1000 and leeway 60, an exp of 940 fails and 941 passes.
  if (!(NumberOf(*exp) >
        static_cast<double>(expected.now - expected.leeway_seconds))) {
    *error = "the ID token has expired";
    return false;
  }
  // A negative max_age_seconds means max_age was not asked for, and the auth_time check is
  // skipped.
  if (expected.max_age_seconds >= 0) {
    // OpenID Connect Core 3.1.2.1: asked with max_age, the token must say
    // when the user last proved who they are.
    const Variant* auth_time = JsonMember(claims, "auth_time");
    if (auth_time == nullptr || !auth_time->is_numeric()) {
      *error = "the ID token has no auth_time although max_age was asked for";
      return false;
    }
    // With auth_time 100, max_age 300 and leeway 60, the check accepts any now up to 460.
    if (!(NumberOf(*auth_time) + static_cast<double>(expected.max_age_seconds +
                                                     expected.leeway_seconds) >=
          static_cast<double>(expected.now))) {
      *error =
          "the user signed in at the provider longer ago than max_age allows";
      return false;
    }
  }
  // An empty expected nonce always fails, so leaving the nonce unset cannot skip this check.
  if (!ConstantTimeEquals(JsonStringMember(claims, "nonce"), expected.nonce) ||
      expected.nonce.empty()) {
    *error = "the ID token does not answer this sign-in (nonce mismatch)";
    return false;
  }
  return true;
}

}  // namespace auth
}  // namespace firebase
