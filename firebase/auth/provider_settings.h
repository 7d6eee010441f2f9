#ifndef FIREBASE_AUTH_PROVIDER_SETTINGS_H_
#define FIREBASE_AUTH_PROVIDER_SETTINGS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "firebase/auth/auth_error.h"
#include "firebase/auth/credential.h"

namespace firebase {
namespace auth {

// What every step in the system browser takes from the "desktop_sign_in"
// section: the browser program and its first arguments (empty: the
// system's), the time limit and the application's name for the pages.
struct BrowserStepSettings {
  std::vector<std::string> browser;
  int64_t timeout_ms = 300000;
  std::string title = "Marrowstanza";
};

// Read from the first services configuration file that holds JSON; the
// defaults where it says nothing usable.
//
// Thread-safety: reentrant.
BrowserStepSettings ResolveBrowserStepSettings();

// Everything a browser sign-in with one provider needs, put together from
// the provider's built-in description, the "desktop_sign_in" section of
// the services configuration file and the request's own parameters.
struct ProviderFlowSettings {
  std::string provider_id;
  std::string client_id;
  // Sent to the token endpoint when set (providers whose desktop clients
  // have one); dropped when the request names another client.
  std::string client_secret;
  // OpenID Connect: the ID token goes to the service, checked first
  // against `issuers`, the client and the nonce. Otherwise OAuth 2 and the
  // access token goes.
  bool openid_connect = false;
  std::vector<std::string> issuers;
  // Microsoft's multi-tenant issuer: "{tenantid}" in `issuers` stands for
  // the token's own tenant.
  bool microsoft_tenant_issuer = false;
  // The issuer whose discovery document gives the endpoints; empty when
  // the endpoints are known.
  std::string discovery_issuer;
  std::string authorization_endpoint;
  std::string token_endpoint;
  // RFC 9207: the provider names itself ("iss") in its redirects, so a
  // redirect without it is refused (the discovery document says so).
  bool callback_issuer_required = false;
  // The request's max_age in seconds, or -1: the ID token must then say
  // when the user last signed in at the provider, and not longer ago.
  int64_t max_age_seconds = -1;
  std::vector<std::string> scopes;
  // The request's custom parameters, passed on in the authorization URL.
  std::vector<std::pair<std::string, std::string>> parameters;
  // The browser program and its first arguments; empty: the system's.
  std::vector<std::string> browser;
  std::string redirect_path = "/callback";
  int64_t timeout_ms = 300000;
  // Named on the page the browser shows at the end.
  std::string title = "Marrowstanza";
};

enum class ProviderSettingsOutcome {
  // No client for this provider: the operation keeps its refusal.
  kNotConfigured,
  kReady,
  // A client is configured but the flow cannot run; error and message say
  // why.
  kRefused,
};

// Resolves the settings of a sign-in with `provider`, reading the first
// services configuration file that holds JSON. Reads one small file and
// never touches the network (discovery happens in the flow).
//
// Thread-safety: reentrant.
ProviderSettingsOutcome ResolveProviderSettings(
    const FederatedOAuthProvider::ProviderData& provider,
    ProviderFlowSettings* settings, AuthError* error, std::string* message);

// The same from the text of a services configuration file.
ProviderSettingsOutcome ResolveProviderSettingsFromConfig(
    std::string_view config_text,
    const FederatedOAuthProvider::ProviderData& provider,
    ProviderFlowSettings* settings, AuthError* error, std::string* message);

// What an OpenID Connect discovery document gives a sign-in.
struct DiscoveryDocument {
  std::string authorization_endpoint;
  std::string token_endpoint;
  // authorization_response_iss_parameter_supported (RFC 9207).
  bool issuer_in_callback = false;
};

enum class DiscoveryRead { kRead, kUnreadable, kOtherIssuer, kNoEndpoints };

// Reads the discovery document `text` fetched from `issuer`: a JSON
// object naming that issuer, with an authorization and a token endpoint
// that IsAllowedEndpoint accepts, plain http ones only when the issuer
// itself is http on the loopback interface (a remote issuer cannot send
// the code and the secrets to a local process in clear text).
//
// Thread-safety: reentrant.
DiscoveryRead ReadDiscoveryDocument(std::string_view text,
                                    const std::string& issuer,
                                    DiscoveryDocument* document);

}  // namespace auth
}  // namespace firebase

#endif  // FIREBASE_AUTH_PROVIDER_SETTINGS_H_
