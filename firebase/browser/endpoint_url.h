#ifndef FIREBASE_BROWSER_ENDPOINT_URL_H_
#define FIREBASE_BROWSER_ENDPOINT_URL_H_

#include <string>

namespace firebase {
namespace browser {

// The rules for the addresses a browser step talks to or sends the browser
// to. Each is decided on the URL as libcurl parses it, so that what is
// judged is what the transport would reach. Thread-safety: reentrant.

enum class EndpointKind {
  kRefused,
  kHttps,
  // http on the loopback interface (local test servers).
  kLoopbackHttp,
};

// What `url` is as an endpoint: https with a host, or http with the host
// 127.0.0.1, localhost or [::1]; never with user information (in
// "http://127.0.0.1:80@evil.example/" the host is evil.example), never
// another scheme, which the browser or the transport would treat
// differently.
EndpointKind ClassifyEndpoint(const std::string& url);
inline bool IsAllowedEndpoint(const std::string& url) {
  return ClassifyEndpoint(url) != EndpointKind::kRefused;
}

// Whether `a` and `b` are URLs of one origin (scheme, host and port).
bool IsSameOrigin(const std::string& a, const std::string& b);

// The origin of `url` as a page policy names it: "<scheme>://<host>",
// with ":<port>" when the URL gives one. Empty when `url` is no URL.
std::string OriginOf(const std::string& url);

}  // namespace browser
}  // namespace firebase

#endif  // FIREBASE_BROWSER_ENDPOINT_URL_H_
