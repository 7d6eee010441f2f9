// The "desktop_sign_in" section of a services configuration file and the
// endpoint URLs in it: whatever the file says, resolving a sign-in gives
// a refusal or settings whose endpoints are https or loopback http.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "firebase/auth/provider_settings.h"
#include "firebase/browser/endpoint_url.h"

namespace {

// An empty endpoint is passed over; any other endpoint must pass IsAllowedEndpoint.
void CheckEndpoint(const std::string& url) {
  if (!url.empty() && !firebase::browser::IsAllowedEndpoint(url)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  // The raw input is also tried as a URL against the classifier and the origin check; the results
  // are ignored, and only a crash counts.
  firebase::browser::ClassifyEndpoint(input);
  firebase::browser::IsSameOrigin(input, "https://id.example/authorize");
  // Five provider IDs, each resolved once with no custom parameters and once with client_id,
  // max_age and tenant set: ten resolutions per input.
  for (const char* id : {"google.com", "microsoft.com", "github.com",
                         "facebook.com", "oidc.acme"}) {
    for (const std::map<std::string, std::string>& custom :
         {std::map<std::string, std::string>{},
          std::map<std::string, std::string>{
              {"client_id", "c"}, {"max_age", "60"}, {"tenant", "t"}}}) {
      firebase::auth::FederatedOAuthProvider::ProviderData provider{
          id, {"x"}, custom};
      firebase::auth::ProviderFlowSettings settings;
      firebase::auth::AuthError error = firebase::auth::kAuthErrorNone;
      std::string message;
      // Only kReady outcomes are checked; on a refusal, the error and message are not inspected.
      if (firebase::auth::ResolveProviderSettingsFromConfig(
              input, provider, &settings, &error, &message) !=
          firebase::auth::ProviderSettingsOutcome::kReady) {
        continue;
      }
      CheckEndpoint(settings.authorization_endpoint);
      CheckEndpoint(settings.token_endpoint);
      CheckEndpoint(settings.discovery_issuer);
      // Ready settings must carry a client ID and a redirect path that starts with '/'.
      if (settings.client_id.empty() || settings.redirect_path.empty() ||
          settings.redirect_path[0] != '/') {
        std::abort();
      }
    }
  }
  return 0;
}
