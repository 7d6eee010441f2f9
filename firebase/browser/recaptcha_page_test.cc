#include "firebase/browser/recaptcha_page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace firebase {
namespace browser {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(RecaptchaPageTest, EverythingGivenIsEscapedAndThePolicyNamesTheScript) {
  RecaptchaPageContent content;
  content.site_key = "key\"><script>alert(1)</script>";
  content.secret = "s'ec\"ret";
  content.phone_number = "+1 555<b>";
  content.title = "Ann & Bob's";
  RecaptchaPage page = MakeRecaptchaPage(content);
  EXPECT_THAT(page.html,
              HasSubstr("data-sitekey=\"key&quot;&gt;&lt;script&gt;alert(1)"
                        "&lt;/script&gt;\""));
  EXPECT_THAT(page.html, HasSubstr("value=\"s&#39;ec&quot;ret\""));
  EXPECT_THAT(page.html, HasSubstr("+1 555&lt;b&gt;"));
  EXPECT_THAT(page.html, HasSubstr("Ann &amp; Bob&#39;s"));
  EXPECT_THAT(page.html, Not(HasSubstr("<script>alert")));
  // The default script URL has nothing to escape, so it appears as written.
  EXPECT_THAT(page.html,
              HasSubstr("src=\"https://www.google.com/recaptcha/api.js\""));
  // Google's widget needs its code and frame hosts; nothing else loads.
  EXPECT_THAT(page.content_security_policy, HasSubstr("script-src 'nonce-"));
  // Google's extra hosts follow the origin in script-src, and the closing quote of the nonce sits
  // just before it.
  EXPECT_THAT(page.content_security_policy,
              HasSubstr("' https://www.google.com https://www.gstatic.com;"));
  EXPECT_THAT(page.content_security_policy,
              HasSubstr("frame-src https://www.google.com "
                        "https://recaptcha.google.com;"));
  EXPECT_THAT(page.content_security_policy, HasSubstr("form-action 'self'"));
  EXPECT_THAT(page.content_security_policy, HasSubstr("default-src 'none'"));
  // Both scripts carry the policy's nonce, and it is new for every page.
  std::string policy = page.content_security_policy;
  // Adding 7 skips the seven characters of "'nonce-" to reach the nonce text.
  size_t at = policy.find("'nonce-") + 7;
  std::string nonce = policy.substr(at, policy.find('\'', at) - at);
  // The nonce comes from 16 random bytes, which are 128 bits, or 22 unpadded base64url characters.
  EXPECT_EQ(nonce.size(), 22u);
  EXPECT_THAT(page.html, HasSubstr("<script nonce=\"" + nonce + "\">"));
  EXPECT_THAT(page.html, HasSubstr("<script nonce=\"" + nonce + "\" src="));
  // A second page built from the same content must carry a fresh nonce.
  EXPECT_THAT(MakeRecaptchaPage(content).content_security_policy,
              Not(HasSubstr(nonce)));

  // A stand-in script: only its own origin.
  content.script_url = "http://127.0.0.1:4711/recaptcha/api.js";
  page = MakeRecaptchaPage(content);
  EXPECT_THAT(page.content_security_policy,
              HasSubstr("' http://127.0.0.1:4711; frame-src "
                        "http://127.0.0.1:4711; img-src http://127.0.0.1:4711;"
                        " connect-src http://127.0.0.1:4711;"));
  EXPECT_THAT(page.content_security_policy, Not(HasSubstr("google")));

  // A script from anywhere else makes no page.
  for (const char* refused :
       {"http://evil.example/api.js", "javascript:alert(1)", "",
        "https://www.google.com/api.js\r\nX: y",
        "http://127.0.0.1:80@evil.example/api.js"}) {
    // These URLs fail for different reasons: "" does not parse, plain http is not loopback, the
    // CRLF is a control character, and the loopback text before "@" is userinfo.
    content.script_url = refused;
    EXPECT_EQ(MakeRecaptchaPage(content).html, "") << refused;
  }
}

}  // namespace
}  // namespace browser
}  // namespace firebase
