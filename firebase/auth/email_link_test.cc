/*
 * Tabulates SignInCodeFromLink results for plain, wrapped and malformed links. The wrapped forms
 * are built by percent-encoding the action link into short-link and app-scheme URLs.
 */
#include "firebase/auth/email_link.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "firebase/browser/url_encoding.h"

namespace firebase {
namespace auth {

using browser::PercentEncode;

namespace {

TEST(EmailLinkTest, SignInCodeOfPlainAndWrappedLinks) {
  const std::string action =
      "https://demo.firebaseapp.com/__/auth/action?apiKey=k&mode=signIn&"
      "oobCode=C0de-1_x&continueUrl=https%3A%2F%2Fexample.com%2F%3Fa%3D1"
      "&lang=en";
  // The short-link form carries the action link percent-encoded in its link parameter, followed by
  // another parameter; later cases wrap it once or twice more.
  const std::string short_link =
      "https://example.page.link/?link=" + PercentEncode(action) + "&apn=x";
  // An expected nullopt covers every kind of rejection alike: too many wrappers, an empty or
  // missing code, a mode other than signIn, no mode, and a code found only inside continueUrl,
  // which is never unwrapped. The encoded-code case shows that the code comes back
  // percent-decoded.
  const struct {
    const char* what;
    std::string link;
    std::optional<std::string> code;
  } cases[] = {
      {"the action link", action, "C0de-1_x"},
      {"wrapped in link", short_link, "C0de-1_x"},
      {"wrapped in deep_link_id",
       "myapp://link/?deep_link_id=" + PercentEncode(action), "C0de-1_x"},
      {"wrapped twice",
       "myapp://google/link/?deep_link_id=" + PercentEncode(short_link),
       "C0de-1_x"},
      {"wrapped three times",
       "myapp://x?link=" + PercentEncode("myapp://google/link/?deep_link_id=" +
                                         PercentEncode(short_link)),
       std::nullopt},
      {"encoded code", "https://a.b/?mode=signIn&oobCode=a%2Bb%3D", "a+b="},
      {"fragment ignored", "https://a.b/?mode=signIn&oobCode=c#oobCode=d", "c"},
      {"no code", "https://a.b/?mode=signIn&apiKey=k", std::nullopt},
      {"empty code", "https://a.b/?mode=signIn&oobCode=", std::nullopt},
      {"no query", "https://a.b/action", std::nullopt},
      {"not a link", "", std::nullopt},
      {"another action", "https://a.b/?mode=resetPassword&oobCode=c",
       std::nullopt},
      {"no mode", "https://a.b/?oobCode=c", std::nullopt},
      {"a code in the continue URL only",
       "https://a.b/?mode=signIn&continueUrl=" +
           PercentEncode("https://c.d/?oobCode=x"),
       std::nullopt},
  };
  // Comparing optionals checks both presence and value, and the what text names the case that
  // fails.
  for (const auto& c : cases) {
    EXPECT_EQ(SignInCodeFromLink(c.link), c.code) << c.what;
  }
}

}  // namespace
}  // namespace auth
}  // namespace firebase
