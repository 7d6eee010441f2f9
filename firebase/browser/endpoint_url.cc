/*
 * Judges URLs by parsing each one with libcurl's URL API and reading its parts back, so every
 * verdict rests on what libcurl would reach. Each function makes its own CURLU handle and frees it
 * before it returns, so calls share no state.
 */
#include "firebase/browser/endpoint_url.h"

#include <curl/curl.h>

namespace firebase {
namespace browser {

EndpointKind ClassifyEndpoint(const std::string& url) {
  // Blanks and control characters are no part of a URL the browser and
  // libcurl would agree on; nor is a backslash, which browsers read as
  // "/" and libcurl does not.
  for (char c : url) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '\\') {
      return EndpointKind::kRefused;
    }
  }
  CURLU* parsed = curl_url();
  if (parsed == nullptr) return EndpointKind::kRefused;
  EndpointKind kind = EndpointKind::kRefused;
  // Anything libcurl cannot parse falls through with kind still kRefused.
  if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    auto part = [parsed](CURLUPart which, std::string* value) {
      char* text = nullptr;
      if (curl_url_get(parsed, which, &text, 0) != CURLUE_OK) return false;
      *value = text;
      curl_free(text);
      return true;
    };
    std::string scheme, host, ignored;
    bool userinfo = part(CURLUPART_USER, &ignored) ||
                    part(CURLUPART_PASSWORD, &ignored) ||
                    part(CURLUPART_OPTIONS, &ignored);
    if (!userinfo && part(CURLUPART_SCHEME, &scheme) &&
        part(CURLUPART_HOST, &host) && !host.empty()) {
      if (scheme == "https") {
        kind = EndpointKind::kHttps;
      } else if (scheme == "http" && (host == "127.0.0.1" ||
                                      host == "localhost" || host == "[::1]")) {
        kind = EndpointKind::kLoopbackHttp;
      }
    }
  }
  curl_url_cleanup(parsed);
  return kind;
}

bool IsSameOrigin(const std::string& a, const std::string& b) {
  auto origin = [](const std::string& url, std::string* out) {
    CURLU* parsed = curl_url();
    if (parsed == nullptr) return false;
    bool read =
        curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    for (CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
      char* text = nullptr;
      // The port as the scheme's default when none is written.
      unsigned flags = part == CURLUPART_PORT ? CURLU_DEFAULT_PORT : 0;
      if (!read || curl_url_get(parsed, part, &text, flags) != CURLUE_OK) {
        read = false;
        break;
      }
      *out += std::string(text) + " ";
      curl_free(text);
    }
    curl_url_cleanup(parsed);
    return read;
  };
  std::string first, second;
  // A URL that cannot be parsed is of no origin, so two identical unparsable texts still compare
  // false.
  return origin(a, &first) && origin(b, &second) && first == second;
}

std::string OriginOf(const std::string& url) {
  CURLU* parsed = curl_url();
  if (parsed == nullptr) return std::string();
  std::string origin;
  if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
      origin = std::string(scheme) + "://" + host;
      if (curl_url_get(parsed, CURLUPART_PORT, &port, 0) == CURLUE_OK) {
        origin += std::string(":") + port;
      }
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
  }
  curl_url_cleanup(parsed);
  return origin;
}

}  // namespace browser
}  // namespace firebase
