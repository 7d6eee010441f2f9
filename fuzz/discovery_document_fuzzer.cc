// An OpenID Connect discovery document as a provider (or whoever answers
// in its place) sends it: read for a remote https issuer and for a local
// one. What is read must name allowed endpoints, and plain http ones only
// for the local issuer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "firebase/auth/provider_settings.h"
#include "firebase/browser/endpoint_url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  using firebase::browser::ClassifyEndpoint;
  using firebase::browser::EndpointKind;
  for (const char* issuer : {"https://id.example", "http://127.0.0.1:9"}) {
    firebase::auth::DiscoveryDocument document;
    if (firebase::auth::ReadDiscoveryDocument(input, issuer, &document) !=
        firebase::auth::DiscoveryRead::kRead) {
      continue;
    }
    const bool local = std::string_view(issuer).substr(0, 5) == "http:";
    for (const std::string* endpoint :
         {&document.authorization_endpoint, &document.token_endpoint}) {
      EndpointKind kind = ClassifyEndpoint(*endpoint);
      if (kind == EndpointKind::kRefused ||
          (kind == EndpointKind::kLoopbackHttp && !local)) {
        std::abort();
      }
    }
  }
  return 0;
}
