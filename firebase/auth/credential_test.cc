/*
 * Tests the credential factories from end to end. Each table case builds a Credential and checks
 * its provider ID and, for identity-provider credentials, the post body of the assertion request
 * it produces. Other tests check that null required arguments give invalid credentials, with
 * assert-level log lines naming the failed expression. They also check that a copy keeps the
 * shared credential alive after the original is destroyed.
 */
#include "firebase/auth/credential.h"

#include <gtest/gtest.h>

#include "firebase/app/app.h"
#include "firebase/auth/requests.h"
#include "testing/log_capture.h"
#include "testing/test_apps.h"

namespace firebase {
namespace auth {
namespace {

std::string AssertionBody(const Credential& credential) {
  // Reuses the named app on later calls and creates it only on first use, because every case in
  // the table passes through here.
  App* app = App::GetInstance("credential_test");
  if (app == nullptr) {
    app = App::Create(firebase::test::RequiredAppOptions(), "credential_test");
  }
  // Only IdentityProviderCredential subclasses can build assertions; any other credential yields a
  // marker string, so a wrong case shows up in the failure output instead of dereferencing null.
  auto* idp =
      dynamic_cast<const IdentityProviderCredential*>(credential.impl());
  if (idp == nullptr) return "<not an identity provider credential>";
  return idp->CreateVerifyAssertionRequest(*app, "k")->post_body();
}

TEST(CredentialTest, ProvidersAndAssertions) {
  EXPECT_EQ(EmailAuthProvider::GetCredential("a@b.c", "pw").provider(),
            "password");
  struct Case {
    Credential credential;
    const char* provider;
    const char* body;
  } cases[] = {
      {FacebookAuthProvider::GetCredential("fb"), "facebook.com",
       "providerId=facebook.com&access_token=fb"},
      {GitHubAuthProvider::GetCredential("gh"), "github.com",
       "providerId=github.com&access_token=gh"},
      {GoogleAuthProvider::GetCredential("", "at"), "google.com",
       "providerId=google.com&access_token=at"},
      {GoogleAuthProvider::GetCredential("it", "ignored"), "google.com",
       "providerId=google.com&id_token=it"},
      {GoogleAuthProvider::GetCredential(nullptr, nullptr), "google.com",
       "providerId=google.com&access_token="},
      {TwitterAuthProvider::GetCredential("t", "s"), "twitter.com",
       "providerId=twitter.com&access_token=t&oauth_token_secret=s"},
      {OAuthProvider::GetCredential("apple.com", "it", "at"), "apple.com",
       "providerId=apple.com&id_token=it"},
      {OAuthProvider::GetCredential("apple.com", "it", "nonce", nullptr),
       "apple.com", "providerId=apple.com&id_token=it&nonce=nonce"},
      {OAuthProvider::GetCredential("x.com", "", "", "at"), "x.com",
       "providerId=x.com&access_token=at"},
  };
  // ASSERT_TRUE ends the test at the first invalid credential; the streamed provider name
  // identifies which case it was.
  for (const Case& c : cases) {
    ASSERT_TRUE(c.credential.is_valid()) << c.provider;
    EXPECT_EQ(c.credential.provider(), c.provider);
    EXPECT_EQ(AssertionBody(c.credential), c.body);
  }
}

TEST(CredentialTest, NullArgumentsGiveInvalidCredentials) {
  firebase::test::LogCapture log;
  EXPECT_FALSE(EmailAuthProvider::GetCredential(nullptr, "pw").is_valid());
  EXPECT_FALSE(FacebookAuthProvider::GetCredential(nullptr).is_valid());
  EXPECT_FALSE(GitHubAuthProvider::GetCredential(nullptr).is_valid());
  EXPECT_FALSE(TwitterAuthProvider::GetCredential("t", nullptr).is_valid());
  EXPECT_FALSE(OAuthProvider::GetCredential("p", "i", nullptr, "a").is_valid());
  EXPECT_FALSE(OAuthProvider::GetCredential("p", "i", nullptr).is_valid());
  // Each text is the expression that FIREBASE_ASSERT reports, so this list has to follow the
  // argument checks written in credential.cc.
  for (const char* text :
       {"email && password", "access_token", "token", "token && secret",
        "provider_id && id_token && raw_nonce",
        "provider_id && id_token && access_token"}) {
    EXPECT_TRUE(log.Contains(kLogLevelAssert, text)) << text;
  }
  // Cleared so the next expectation sees only the error lines that provider() logs for an empty
  // Credential.
  log.Clear();
  EXPECT_EQ(Credential().provider(), "");
  EXPECT_EQ(log.messages(kLogLevelError),
            (std::vector<std::string>{
                "is_valid()", "Credential doesn't have an valid impl"}));
}

TEST(CredentialTest, CopiesShareTheCredential) {
  // Allocating the original on the heap and deleting it shows that the copy's shared_ptr alone
  // keeps the GitHub credential alive.
  auto* first = new Credential(GitHubAuthProvider::GetCredential("gh"));
  Credential copy = *first;
  delete first;
  EXPECT_TRUE(copy.is_valid());
  EXPECT_EQ(copy.provider(), "github.com");
  EXPECT_EQ(copy.error_code(), 0);
}

}  // namespace
}  // namespace auth
}  // namespace firebase
