#include "firebase/auth/id_token_claims.h"

#include <string_view>

#include "firebase/auth/oauth_crypto.h"
#include "firebase/util/base64.h"
#include "firebase/util/variant.h"
#include "firebase/util/variant_json.h"

namespace firebase {
namespace auth {

namespace {

// The JWT payload's JSON text, or false.
bool DecodePayload(const std::string& token, std::string* json) {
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

// Microsoft's issuer pattern with the token's tenant in place; empty when
// the tenant is missing or not a plain identifier.
std::string TenantIssuer(const std::string& pattern, const std::string& tid) {
  if (tid.empty()) return std::string();
  for (char c : tid) {
    bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                 (c >= 'A' && c <= 'Z') || c == '-';
    if (!plain) return std::string();
  }
  const std::string_view placeholder = "{tenantid}";
  size_t at = pattern.find(placeholder);
  if (at == std::string::npos) return pattern;
  return pattern.substr(0, at) + tid + pattern.substr(at + placeholder.size());
}

}  // namespace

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
  std::string issuer = expected.issuer;
  if (expected.microsoft_tenant_issuer) {
    issuer = TenantIssuer(expected.issuer, JsonStringMember(claims, "tid"));
  }
  if (issuer.empty() || JsonStringMember(claims, "iss") != issuer) {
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
  double expiry = exp->is_int64() ? static_cast<double>(exp->int64_value())
                                  : exp->double_value();
  if (!(expiry > static_cast<double>(expected.now - expected.leeway_seconds))) {
    *error = "the ID token has expired";
    return false;
  }
  if (!ConstantTimeEquals(JsonStringMember(claims, "nonce"), expected.nonce) ||
      expected.nonce.empty()) {
    *error = "the ID token does not answer this sign-in (nonce mismatch)";
    return false;
  }
  return true;
}

}  // namespace auth
}  // namespace firebase
