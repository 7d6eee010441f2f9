#include "firebase/browser/endpoint_url.h"

#include <gtest/gtest.h>

#include <string>

namespace firebase {
namespace browser {
namespace {

TEST(AllowedEndpointTest, HttpsOrLoopbackOnly) {
  for (const char* url : {"https://a.example/x", "http://127.0.0.1:80/t",
                          "http://localhost/t", "http://[::1]:5/t"}) {
    EXPECT_TRUE(IsAllowedEndpoint(url)) << url;
  }
  for (const char* url :
       {"http://a.example/x", "http://127.0.0.1.evil/x", "file:///etc/passwd",
        "javascript:alert(1)", "https://", "https://a b", "ftp://x",
        // The loopback part is userinfo: the host is evil.example.
        "http://127.0.0.1:80@evil.example/token",
        "http://localhost@evil.example/t", "http://[::1]@evil.example/t",
        "http://127.0.0.1\\@evil.example/t", "https://user:pw@a.example/t",
        "http://127.0.0.2/t", "HTTP://evil.example/t"}) {
    EXPECT_FALSE(IsAllowedEndpoint(url)) << url;
  }
}

// A plain OAuth 2 provider's "iss" is judged by the origin of its
// authorization endpoint.
TEST(AllowedEndpointTest, SameOrigin) {
  EXPECT_TRUE(IsSameOrigin("https://a.example", "https://a.example:443/x"));
  EXPECT_FALSE(IsSameOrigin("https://a.example", "https://b.example/x"));
  EXPECT_FALSE(IsSameOrigin("http://127.0.0.1:5", "http://127.0.0.1:6/x"));
  EXPECT_FALSE(IsSameOrigin("not a url", "not a url"));
}

}  // namespace
}  // namespace browser
}  // namespace firebase
