// The signed-in user's account operations against the fake service:
// requests on the wire, what changes in the user, who is told, what is
// stored.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "firebase/auth/auth.h"
#include "firebase/auth/auth_data.h"
#include "firebase/auth/auth_error.h"
#include "firebase/base/semaphore.h"
#include "testing/counting_listeners.h"
#include "testing/fake_auth_session.h"
#include "testing/future_wait.h"
#include "testing/log_capture.h"
#include "testing/request_body.h"

namespace firebase {
namespace auth {
namespace {

using firebase::test::BodyMember;
using firebase::test::FakeAuthService;
using firebase::test::HttpReply;
using firebase::test::HttpRequestRecord;
using firebase::test::RequestBody;
using firebase::test::WaitForFuture;
using ::testing::ElementsAre;

HttpReply Reply(const std::string& body) {
  HttpReply reply;
  reply.body = body;
  return reply;
}

// A setAccountInfo reply describing the account as it now is.
std::string AccountUpdateBody(const std::string& uid, const std::string& email,
                              const std::string& display_name,
                              const std::string& id_token,
                              const std::string& providers = "") {
  std::string body = R"({"localId":")" + uid + R"(","email":")" + email +
                     R"(","passwordHash":"UkVEQUNURUQ=")";
  if (!display_name.empty()) {
    body += R"(,"displayName":")" + display_name + "\"";
  }
  if (!id_token.empty()) {
    // The refresh token is derived from the id token and the lifetime is fixed: id_token "tok-2"
    // gives refreshToken "refresh-tok-2" and expiresIn "3600", the values the tests then look for
    // in the user data.
    body += R"(,"idToken":")" + id_token + R"(","refreshToken":"refresh-)" +
            id_token + R"(","expiresIn":"3600")";
  }
  // The providers text is spliced in as raw JSON, so a caller must pass a complete array such as
  // [{"providerId":"google.com"}].
  if (!providers.empty()) body += R"(,"providerUserInfo":)" + providers;
  return body + "}";
}

// Turns a Variant list into its string items; anything that is not a vector gives an empty result,
// so a member the request lacks compares as no elements instead of aborting the test.
std::vector<std::string> Values(const Variant& list) {
  std::vector<std::string> values;
  if (!list.is_vector()) return values;
  for (const Variant& item : list.vector()) {
    // Each item is read through string_view, so the lists compared here are expected to hold
    // strings only.
    values.emplace_back(item.string_view());
  }
  return values;
}

class UserTest : public ::testing::Test {
 protected:
  UserTest() : session_("user_test") {}

  void SetUp() override {
    // An ASSERT inside SetUp stops the test at once when the fixture sign-in fails, so no test
    // body runs without a signed-in user.
    ASSERT_EQ(session_.SignIn("uid-1", "tok-1", "a@example.com").error(),
              kAuthErrorNone);
    auth()->AddAuthStateListener(&state_);
    auth()->AddIdTokenListener(&token_);
    // The counters are zeroed after the listeners are registered, so each test counts only calls
    // caused by its own operations.
    state_.calls = token_.calls = 0;
    // The sign-in's own requests are dropped so that Paths() and requests() show only what the
    // test body sends.
    service().ClearRequests();
  }

  Auth* auth() { return session_.auth(); }
  FakeAuthService& service() { return session_.service(); }
  // current_user() is read again after each operation, so every call gives a User reflecting the
  // state at that moment.
  User user() { return auth()->current_user(); }

  template <typename T>
  const Future<T>& Finish(const Future<T>& future) {
    // EXPECT rather than ASSERT: a wait that times out is recorded, but the future is still
    // returned so the caller's chained error() check also runs.
    EXPECT_TRUE(WaitForFuture(future));
    return future;
  }

  // The requests since the last ClearRequests(), by endpoint path.
  std::vector<std::string> Paths() { return service().paths(); }
  static std::string Path(FakeAuthService::Endpoint endpoint) {
    return FakeAuthService::Path(endpoint);
  }

  firebase::test::FakeAuthSession session_;
  firebase::test::CountingStateListener state_;
  firebase::test::CountingTokenListener token_;
};

TEST_F(UserTest, OperationsNeedSomebodySignedIn) {
  // Something to clear: a completed GetToken.
  EXPECT_EQ(user().GetToken(false).status(), kFutureStatusComplete);
  // Signing out has to discard cached results; the GetToken result completed just above is checked
  // below to have become Invalid.
  auth()->SignOut();
  service().ClearRequests();
  User nobody = auth()->current_user();
  User unbound;
  Credential password = EmailAuthProvider::GetCredential("a@b.c", "pw");
  FederatedOAuthProvider provider;
  UserProfile profile;
  // Two kinds of view must both refuse: a User taken after sign-out and a default-constructed one
  // never bound to an Auth.
  for (User* view : {&nobody, &unbound}) {
    std::vector<Future<void>> futures = {
        view->GetToken(true),
        view->Reload(),
        view->Delete(),
        view->UpdateEmail("x@example.com"),
        view->UpdatePassword("pw"),
        view->UpdateUserProfile(profile),
        view->Unlink("password"),
        view->SendEmailVerification(),
        view->SendEmailVerificationBeforeUpdatingEmail("x@example.com"),
        view->LinkWithCredential(password),
        view->Reauthenticate(password),
        view->ReauthenticateAndRetrieveData(password),
        view->LinkWithProvider(&provider),
        view->ReauthenticateWithProvider(&provider),
        view->UpdatePhoneNumberCredential(password),
    };
    // The index is streamed with each failure so it names which of the fifteen operations returned
    // a valid future.
    for (size_t i = 0; i < futures.size(); ++i) {
      EXPECT_EQ(futures[i].status(), kFutureStatusInvalid) << i;
    }
  }
  EXPECT_EQ(session_.data()->future_impl.LastResult(kUserFn_GetToken).status(),
            kFutureStatusInvalid);
  // No operation left a pending future behind, so the future store reports it can be deleted.
  EXPECT_TRUE(session_.data()->future_impl.IsSafeToDelete());
  EXPECT_TRUE(service().requests().empty());
  // The accessors of nobody.
  EXPECT_FALSE(nobody.is_valid());
  // With nobody signed in, the accessors fall back to an anonymous flag of true and zero
  // timestamps.
  EXPECT_TRUE(nobody.is_anonymous());
  EXPECT_EQ(nobody.metadata().last_sign_in_timestamp, 0u);
  EXPECT_EQ(nobody.metadata().creation_timestamp, 0u);
}

TEST_F(UserTest, ReloadMergesTheAccountAndStoresIt) {
  // The reply carries every profile field, millisecond timestamps as strings and two provider
  // records, so the test can see each field merged into the user.
  service().SetReply(
      FakeAuthService::kGetAccountInfo,
      Reply(R"({"users":[{"localId":"uid-1","email":"a@example.com",)"
            R"("emailVerified":true,"displayName":"Ada","photoUrl":"p.png",)"
            R"("passwordHash":"x","lastLoginAt":"1700000009000",)"
            R"("createdAt":"1700000000000","providerUserInfo":[)"
            R"({"providerId":"password","federatedId":"a@example.com"},)"
            R"({"providerId":"google.com","federatedId":"g-1"}]}]})"));
  Future<void> reload = Finish(user().Reload());
  ASSERT_EQ(reload.error(), kAuthErrorNone) << reload.error_message();
  ASSERT_THAT(Paths(), ElementsAre(Path(FakeAuthService::kGetAccountInfo)));
  // Reload identifies the account by the user's current token.
  EXPECT_EQ(BodyMember(service().requests()[0], "idToken"), "tok-1");

  User current = user();
  EXPECT_EQ(current.display_name(), "Ada");
  EXPECT_EQ(current.photo_url(), "p.png");
  EXPECT_TRUE(current.is_email_verified());
  // The lastLoginAt string "1700000009000" becomes the integer millisecond timestamp in metadata.
  EXPECT_EQ(current.metadata().last_sign_in_timestamp, 1700000009000u);
  ASSERT_EQ(current.provider_data().size(), 2u);
  // Provider records keep the reply's order, and federatedId becomes the record's uid: the second
  // entry gives "g-1".
  EXPECT_EQ(current.provider_data()[1].uid(), "g-1");
  // The token stays; nobody is told.
  EXPECT_EQ(session_.UserData().id_token, "tok-1");
  EXPECT_EQ(state_.calls, 0);
  EXPECT_EQ(token_.calls, 0);
  UserData stored;
  std::vector<UserInfoData> providers;
  // StoredUser reads back the persisted user and its provider records; the reloaded name and both
  // providers must be there.
  ASSERT_TRUE(session_.StoredUser(&stored, &providers));
  EXPECT_EQ(stored.display_name, "Ada");
  EXPECT_EQ(providers.size(), 2u);
}

// A reply about another account than the signed-in one is a failure: the
// uid is not replaced behind the listeners' backs, nor stored.
TEST_F(UserTest, AReplyAboutAnotherAccountChangesNothing) {
  // Both the read and the update endpoints answer for uid-other, so the check is made for each
  // operation that takes an account from a reply.
  service().SetReply(FakeAuthService::kGetAccountInfo,
                     Reply(FakeAuthService::AccountInfoBody(
                         "uid-other", "o@example.com", true)));
  service().SetReply(
      FakeAuthService::kSetAccountInfo,
      Reply(AccountUpdateBody("uid-other", "o@example.com", "Eve", "tok-o")));
  UserProfile profile;
  profile.display_name = "Eve";
  // Both operations are started and awaited before the checks, and each must fail with the generic
  // failure code.
  const Future<void> futures[] = {Finish(user().Reload()),
                                  Finish(user().UpdateUserProfile(profile))};
  for (const Future<void>& future : futures) {
    EXPECT_EQ(future.error(), kAuthErrorFailure);
  }
  // uid, e-mail, token and display name all keep their pre-call values, although the update reply
  // offered "Eve".
  UserData data = session_.UserData();
  EXPECT_EQ(data.uid, "uid-1");
  EXPECT_EQ(data.email, "a@example.com");
  EXPECT_EQ(data.id_token, "tok-1");
  EXPECT_EQ(data.display_name, "");
  EXPECT_EQ(state_.calls, 0);
  EXPECT_EQ(token_.calls, 0);
  UserData stored;
  ASSERT_TRUE(session_.StoredUser(&stored));
  EXPECT_EQ(stored.uid, "uid-1");
  EXPECT_EQ(stored.display_name, "");
}

TEST_F(UserTest, AccountUpdates) {
  // A language code is set so the test can check which account requests send it as a locale
  // header.
  auth()->set_language_code("de");
  struct Case {
    const char* name;
    std::function<Future<void>(User&)> start;
    // The request member named here is read with BodyMember and compared with the value after it.
    const char* member;  // What the request must carry, and its value.
    const char* value;
    const char* display_name;  // In the reply.
  } cases[] = {
      {"email", [](User& u) { return u.UpdateEmail("new@example.com"); },
       "email", "new@example.com", ""},
      {"password", [](User& u) { return u.UpdatePassword("n3w-pw"); },
       "password", "n3w-pw", ""},
      {"profile",
       [](User& u) {
         UserProfile profile;
         profile.display_name = "Ada";
         return u.UpdateUserProfile(profile);
       },
       "displayName", "Ada", "Ada"},
  };
  // Token numbering: the fixture token is tok-1, so the first case installs tok-2 and sends tok-1,
  // the second installs tok-3 and sends tok-2, and the third installs tok-4 and sends tok-3.
  int token = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string new_token = "tok-" + std::to_string(++token);
    service().SetReply(FakeAuthService::kSetAccountInfo,
                       Reply(AccountUpdateBody("uid-1", "new@example.com",
                                               c.display_name, new_token)));
    // Requests and token calls are reset per case so the single-request and single-notification
    // checks below concern only this case.
    service().ClearRequests();
    token_.calls = 0;
    User current = user();
    Future<void> future = Finish(c.start(current));
    ASSERT_EQ(future.error(), kAuthErrorNone) << future.error_message();
    // Exactly one request per update: the setAccountInfo reply is applied directly, with no
    // follow-up account read.
    ASSERT_EQ(service().requests().size(), 1u);
    const HttpRequestRecord request = service().requests()[0];
    EXPECT_EQ(request.path, Path(FakeAuthService::kSetAccountInfo));
    EXPECT_EQ(BodyMember(request, c.member), c.value);
    // The request carries the token installed by the previous case; for the third case token is 4,
    // so tok-3 is expected.
    EXPECT_EQ(BodyMember(request, "idToken"),
              "tok-" + std::to_string(token - 1));
    const std::string* locale = request.header("X-Firebase-Locale");
    // Only the password change sends the locale header; the e-mail and profile updates must send
    // none.
    if (std::string(c.name) == "password") {
      ASSERT_NE(locale, nullptr);
      EXPECT_EQ(*locale, "de");
    } else {
      EXPECT_EQ(locale, nullptr);
    }
    // The reply describes the account: its values win, empty ones too.
    UserData data = session_.UserData();
    EXPECT_EQ(data.email, "new@example.com");
    EXPECT_EQ(data.display_name, c.display_name);
    EXPECT_EQ(data.id_token, new_token);
    EXPECT_EQ(data.refresh_token, "refresh-" + new_token);
    // A reply with expiresIn sets a positive expiration date for the new token.
    EXPECT_TRUE(data.access_token_expiration_date > 0);
    EXPECT_TRUE(user().provider_data().empty());
    // Each reply brought a new token, so the token listener hears exactly one call per case.
    EXPECT_EQ(token_.calls, 1);
    UserData stored;
    ASSERT_TRUE(session_.StoredUser(&stored));
    EXPECT_EQ(stored.id_token, new_token);
    EXPECT_EQ(stored.display_name, c.display_name);
  }
  // No update changes who is signed in, so the state listener is never called across all three
  // cases.
  EXPECT_EQ(state_.calls, 0);

  // A reply without tokens keeps them and tells nobody.
  service().SetReply(
      FakeAuthService::kSetAccountInfo,
      Reply(AccountUpdateBody("uid-1", "b@example.com", "", "")));
  token_.calls = 0;
  ASSERT_EQ(Finish(user().UpdateEmail("b@example.com")).error(),
            kAuthErrorNone);
  EXPECT_EQ(session_.UserData().id_token, "tok-" + std::to_string(token));
  EXPECT_EQ(token_.calls, 0);
}

TEST_F(UserTest, ProfileDeletesWhatIsEmptyAndLeavesWhatIsNull) {
  service().SetReply(
      FakeAuthService::kSetAccountInfo,
      Reply(AccountUpdateBody("uid-1", "a@example.com", "", "")));
  // Empty strings ask for deletion: both attributes are set to "" rather than left unset.
  UserProfile clear;
  clear.display_name = "";
  clear.photo_url = "";
  ASSERT_EQ(Finish(user().UpdateUserProfile(clear)).error(), kAuthErrorNone);
  // Only the photo is set here; the display name is left unset, which must mean leave it as it is.
  UserProfile photo_only;
  photo_only.photo_url = "https://example.com/p.png";
  ASSERT_EQ(Finish(user().UpdateUserProfile(photo_only)).error(),
            kAuthErrorNone);
  std::vector<HttpRequestRecord> requests = service().requests();
  ASSERT_EQ(requests.size(), 2u);
  // The clearing request lists both attributes under deleteAttribute, DISPLAY_NAME before
  // PHOTO_URL.
  EXPECT_THAT(
      Values(RequestBody(requests[0]).map()[Variant("deleteAttribute")]),
      ElementsAre("DISPLAY_NAME", "PHOTO_URL"));
  // A cleared field is deleted, not sent as an empty value; the "<absent>" result means the member
  // is missing from the body.
  EXPECT_EQ(BodyMember(requests[0], "displayName"), "<absent>");
  EXPECT_EQ(BodyMember(requests[1], "photoUrl"), "https://example.com/p.png");
  // An unset name is neither sent nor deleted, and the second request carries no deleteAttribute
  // at all.
  EXPECT_EQ(BodyMember(requests[1], "displayName"), "<absent>");
  EXPECT_EQ(RequestBody(requests[1]).map().count(Variant("deleteAttribute")),
            0u);
}

TEST_F(UserTest, ArgumentChecksSendNothing) {
  // Each future is created while the array is built; the argument checks must complete it at once,
  // before any wait.
  struct Case {
    Future<void> future;
    AuthError error;
  } cases[] = {
      {user().UpdateEmail(""), kAuthErrorMissingEmail},
      {user().UpdateEmail(nullptr), kAuthErrorMissingEmail},
      {user().UpdatePassword(""), kAuthErrorMissingPassword},
      {user().Unlink(nullptr), kAuthErrorNoSuchProvider},
      {user().Unlink("google.com"), kAuthErrorNoSuchProvider},
      {user().LinkWithCredential(EmailAuthProvider::GetCredential("", "pw")),
       kAuthErrorMissingEmail},
      {user().Reauthenticate(EmailAuthProvider::GetCredential("a@b.c", "")),
       kAuthErrorMissingPassword},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.future.status(), kFutureStatusComplete);
    EXPECT_EQ(c.future.error(), c.error);
    // The message is the standard text for the error code, not one from the service.
    EXPECT_STREQ(c.future.error_message(), GetAuthErrorMessage(c.error));
  }
  // None of the refused calls reached the service.
  EXPECT_TRUE(service().requests().empty());
}

// Service errors on account updates either leave the user signed in or sign them out; the table
// lists which codes do which.
TEST_F(UserTest, TheSignOutRuleOfAccountOperations) {
  struct Case {
    const char* service_error;
    AuthError error;
    bool signs_out;
  } cases[] = {
      {"EMAIL_EXISTS", kAuthErrorEmailAlreadyInUse, false},
      {"CREDENTIAL_TOO_OLD_LOGIN_AGAIN", kAuthErrorRequiresRecentLogin, false},
      {"USER_NOT_FOUND", kAuthErrorUserNotFound, true},
      {"USER_DISABLED", kAuthErrorUserDisabled, true},
      {"TOKEN_EXPIRED", kAuthErrorUserTokenExpired, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.service_error);
    // A case that signed the user out leaves nobody for the next case, so the user is signed in
    // again first.
    if (!user().is_valid()) session_.SignIn("uid-1", "tok-1", "a@example.com");
    state_.calls = 0;
    // The service answers 400 with the given error code; the table gives the matching AuthError.
    service().SetError(FakeAuthService::kSetAccountInfo, 400, c.service_error);
    Future<void> future = Finish(user().UpdateEmail("x@example.com"));
    EXPECT_EQ(future.error(), c.error);
    EXPECT_STREQ(future.error_message(), GetAuthErrorMessage(c.error));
    // Only the account-gone and token-expired codes sign out, and then the state listener hears
    // exactly one call.
    EXPECT_EQ(user().is_valid(), !c.signs_out);
    EXPECT_EQ(state_.calls, c.signs_out ? 1 : 0);
  }
  // Reload applies it too; Delete does not.
  session_.SignIn("uid-1", "tok-1", "a@example.com");
  service().SetError(FakeAuthService::kDeleteAccount, 400, "USER_NOT_FOUND");
  EXPECT_EQ(Finish(user().Delete()).error(), kAuthErrorUserNotFound);
  EXPECT_TRUE(user().is_valid());
  service().SetError(FakeAuthService::kGetAccountInfo, 400, "USER_DISABLED");
  EXPECT_EQ(Finish(user().Reload()).error(), kAuthErrorUserDisabled);
  EXPECT_FALSE(user().is_valid());
}

TEST_F(UserTest, DeleteSignsOutAndForgetsTheStoredUser) {
  UserData stored;
  // Precondition: a user must be stored before the delete, so the empty stored text afterwards
  // shows the delete removed it.
  ASSERT_TRUE(session_.StoredUser(&stored));
  service().SetReply(
      FakeAuthService::kDeleteAccount,
      Reply(R"({"kind":"identitytoolkit#DeleteAccountResponse"})"));
  Future<void> future = Finish(user().Delete());
  ASSERT_EQ(future.error(), kAuthErrorNone);
  EXPECT_EQ(BodyMember(service().requests()[0], "idToken"), "tok-1");
  EXPECT_FALSE(user().is_valid());
  // Deleting the account ends the session: the state and token listeners each hear one call and
  // the stored text becomes empty.
  EXPECT_EQ(state_.calls, 1);
  EXPECT_EQ(token_.calls, 1);
  EXPECT_EQ(session_.StoredText(), "");
}

TEST_F(UserTest, UnlinkReplacesTheProviderRecords) {
  service().SetReply(
      FakeAuthService::kSetAccountInfo,
      Reply(AccountUpdateBody("uid-1", "a@example.com", "", "",
                              R"([{"providerId":"google.com"}])")));
  Future<AuthResult> future = Finish(user().Unlink("password"));
  ASSERT_EQ(future.error(), kAuthErrorNone) << future.error_message();
  // Unlinking sends the provider ID in the deleteProvider list of a setAccountInfo request.
  EXPECT_THAT(Values(RequestBody(service().requests()[0])
                         .map()[Variant("deleteProvider")]),
              ElementsAre("password"));
  EXPECT_EQ(future.result()->user.uid(), "uid-1");
  // The provider records are replaced by the reply's list, not trimmed locally: only google.com
  // remains, both in the user and in storage.
  ASSERT_EQ(user().provider_data().size(), 1u);
  EXPECT_EQ(user().provider_data()[0].provider_id(), "google.com");
  std::vector<UserInfoData> providers;
  UserData stored;
  ASSERT_TRUE(session_.StoredUser(&stored, &providers));
  ASSERT_EQ(providers.size(), 1u);
  EXPECT_EQ(providers[0].provider_id, "google.com");
}

TEST_F(UserTest, VerificationEmails) {
  // One empty reply serves both verification requests.
  service().SetReply(FakeAuthService::kGetOobConfirmationCode, Reply("{}"));
  ASSERT_EQ(Finish(user().SendEmailVerification()).error(), kAuthErrorNone);
  // The language is set between the two sends, so the first request must carry no locale header
  // and the second must carry "fr".
  auth()->set_language_code("fr");
  ASSERT_EQ(
      Finish(user().SendEmailVerificationBeforeUpdatingEmail("n@example.com"))
          .error(),
      kAuthErrorNone);
  std::vector<HttpRequestRecord> requests = service().requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(BodyMember(requests[0], "requestType"), "VERIFY_EMAIL");
  EXPECT_EQ(BodyMember(requests[0], "idToken"), "tok-1");
  EXPECT_EQ(requests[0].header("X-Firebase-Locale"), nullptr);
  EXPECT_EQ(BodyMember(requests[1], "requestType"), "VERIFY_AND_CHANGE_EMAIL");
  EXPECT_EQ(BodyMember(requests[1], "newEmail"), "n@example.com");
  EXPECT_EQ(BodyMember(requests[1], "idToken"), "tok-1");
  EXPECT_EQ(*requests[1].header("X-Firebase-Locale"), "fr");

  // A rate-limit error maps to too-many-requests and, being no account error, leaves the user
  // signed in.
  service().SetError(FakeAuthService::kGetOobConfirmationCode, 400,
                     "TOO_MANY_ATTEMPTS_TRY_LATER");
  EXPECT_EQ(Finish(user().SendEmailVerification()).error(),
            kAuthErrorTooManyRequests);
  EXPECT_TRUE(user().is_valid());
}

TEST_F(UserTest, LinkAPasswordToAnAnonymousUser) {
  // The fixture user is replaced by an anonymous one scripted on kSignupNewUser, and the counters
  // and log are cleared once it is installed.
  auth()->SignOut();
  service().ScriptSignIn(FakeAuthService::kSignupNewUser, "anon-1", "tok-a");
  ASSERT_EQ(Finish(auth()->SignInAnonymously()).error(), kAuthErrorNone);
  ASSERT_TRUE(user().is_anonymous());
  state_.calls = token_.calls = 0;
  service().ClearRequests();

  // Linking an e-mail and password is a kSignUp call with the anonymous token; the account read
  // that follows uses the token the sign-up returned.
  service().SetReply(FakeAuthService::kSignUp,
                     Reply(FakeAuthService::SignInBody("anon-1", "tok-linked",
                                                       "l@example.com")));
  service().SetReply(FakeAuthService::kGetAccountInfo,
                     Reply(FakeAuthService::AccountInfoBody(
                         "anon-1", "l@example.com", /*has_password=*/true)));
  Future<AuthResult> future = Finish(user().LinkWithCredential(
      EmailAuthProvider::GetCredential("l@example.com", "pw-link")));
  ASSERT_EQ(future.error(), kAuthErrorNone) << future.error_message();
  std::vector<HttpRequestRecord> requests = service().requests();
  // Two requests in order: the sign-up with tok-a, then the account read with tok-linked.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, Path(FakeAuthService::kSignUp));
  EXPECT_EQ(BodyMember(requests[0], "idToken"), "tok-a");
  EXPECT_EQ(BodyMember(requests[0], "email"), "l@example.com");
  EXPECT_EQ(BodyMember(requests[0], "password"), "pw-link");
  EXPECT_EQ(BodyMember(requests[1], "idToken"), "tok-linked");
  EXPECT_EQ(future.result()->user.uid(), "anon-1");
  // The link turns the anonymous user into a password user under the same uid; the stored copy is
  // no longer anonymous and keeps the new refresh token.
  EXPECT_FALSE(user().is_anonymous());
  EXPECT_EQ(user().email(), "l@example.com");
  // Same user: no state change; the new token, then once more.
  EXPECT_EQ(state_.calls, 0);
  EXPECT_EQ(token_.calls, 2);
  UserData stored;
  ASSERT_TRUE(session_.StoredUser(&stored));
  EXPECT_FALSE(stored.is_anonymous);
  EXPECT_EQ(stored.refresh_token, "refresh-tok-linked");

  // The password is linked now: refused without a request.
  service().ClearRequests();
  // No Finish here: the refusal completes at once because the account already has a password
  // provider.
  EXPECT_EQ(user()
                .LinkWithCredential(
                    EmailAuthProvider::GetCredential("l@example.com", "pw"))
                .error(),
            kAuthErrorProviderAlreadyLinked);
  EXPECT_TRUE(service().requests().empty());
  // A failed link does not sign out, whatever the error.
  auth()->SignOut();
  // Signed in without an e-mail, so a password link is allowed and reaches the service.
  session_.SignIn("uid-1", "tok-1");
  // Unlike UpdateEmail, a link that fails with USER_DISABLED keeps the user signed in.
  service().SetError(FakeAuthService::kSignUp, 400, "USER_DISABLED");
  EXPECT_EQ(Finish(user().LinkWithCredential(
                       EmailAuthProvider::GetCredential("z@example.com", "pw")))
                .error(),
            kAuthErrorUserDisabled);
  EXPECT_TRUE(user().is_valid());
}

TEST_F(UserTest, LinkAnIdentityProvider) {
  // The verifyAssertion reply is scripted for the same uid, so the link installs tok-g without
  // changing the user.
  service().ScriptSignIn(FakeAuthService::kVerifyAssertion, "uid-1", "tok-g");
  Future<AuthResult> future = Finish(user().LinkWithCredential(
      GoogleAuthProvider::GetCredential("google-id-token", nullptr)));
  ASSERT_EQ(future.error(), kAuthErrorNone) << future.error_message();
  const HttpRequestRecord assertion = service().requests()[0];
  EXPECT_EQ(assertion.path, Path(FakeAuthService::kVerifyAssertion));
  EXPECT_EQ(BodyMember(assertion, "idToken"), "tok-1");
  // With no access token given, the postBody carries only providerId and id_token as form fields.
  EXPECT_EQ(BodyMember(assertion, "postBody"),
            "providerId=google.com&id_token=google-id-token");
  EXPECT_EQ(session_.UserData().id_token, "tok-g");

  // Errors of a provider link apply the sign-out rule.
  service().SetError(FakeAuthService::kVerifyAssertion, 400, "USER_DISABLED");
  EXPECT_EQ(Finish(user().LinkWithCredential(
                       FacebookAuthProvider::GetCredential("fb")))
                .error(),
            kAuthErrorUserDisabled);
  EXPECT_FALSE(user().is_valid());

  // An invalid credential: logged, an invalid future.
  session_.SignIn("uid-1", "tok-1");
  // A default Credential has no implementation; the call logs an error and returns an invalid
  // future without reaching the service.
  firebase::test::LogCapture log;
  EXPECT_EQ(user().LinkWithCredential(Credential()).status(),
            kFutureStatusInvalid);
  EXPECT_TRUE(log.Contains(kLogLevelError, "auth_data && raw_credential"));
}

TEST_F(UserTest, Reauthenticate) {
  // The right user: new tokens, stored, nobody told of a state change.
  service().ScriptSignIn(FakeAuthService::kVerifyPassword, "uid-1", "tok-r",
                         "a@example.com");
  service().ClearRequests();
  Future<void> same = Finish(user().Reauthenticate(
      EmailAuthProvider::GetCredential("a@example.com", "pw")));
  ASSERT_EQ(same.error(), kAuthErrorNone) << same.error_message();
  // Proved by the credential alone: no token of the user is sent.
  EXPECT_EQ(BodyMember(service().requests()[0], "idToken"), "<absent>");
  EXPECT_EQ(session_.UserData().id_token, "tok-r");
  EXPECT_EQ(state_.calls, 0);
  // New tokens mean one token notification, while the unchanged user means no state notification.
  EXPECT_EQ(token_.calls, 1);
  UserData stored;
  ASSERT_TRUE(session_.StoredUser(&stored));
  EXPECT_EQ(stored.refresh_token, "refresh-tok-r");

  // The result-returning variant gives the same user in its AuthResult.
  Future<AuthResult> with_data = Finish(user().ReauthenticateAndRetrieveData(
      EmailAuthProvider::GetCredential("a@example.com", "pw")));
  ASSERT_EQ(with_data.error(), kAuthErrorNone);
  EXPECT_EQ(with_data.result()->user.uid(), "uid-1");

  // Another account's credential: value 22, the user stays as it was.
  service().ScriptSignIn(FakeAuthService::kVerifyPassword, "uid-2", "tok-2",
                         "b@example.com");
  Future<void> other = Finish(user().Reauthenticate(
      EmailAuthProvider::GetCredential("b@example.com", "pw")));
  EXPECT_EQ(other.error(), kAuthErrorUserMismatch);
  EXPECT_EQ(session_.UserData().uid, "uid-1");
  // A mismatched re-authentication keeps both the uid and the token installed by the earlier
  // success.
  EXPECT_EQ(session_.UserData().id_token, "tok-r");

  // A wrong password keeps the user; a vanished account signs out.
  service().SetError(FakeAuthService::kVerifyPassword, 400, "INVALID_PASSWORD");
  EXPECT_EQ(Finish(user().Reauthenticate(
                       EmailAuthProvider::GetCredential("a@example.com", "x")))
                .error(),
            kAuthErrorWrongPassword);
  EXPECT_TRUE(user().is_valid());
  service().SetError(FakeAuthService::kVerifyPassword, 400, "EMAIL_NOT_FOUND");
  EXPECT_EQ(Finish(user().Reauthenticate(
                       EmailAuthProvider::GetCredential("a@example.com", "x")))
                .error(),
            kAuthErrorUserNotFound);
  EXPECT_FALSE(user().is_valid());
}

// Listeners and completion callbacks that need the user-data lock on
// another thread: re-authentication must tell and complete without
// holding it.
TEST_F(UserTest, ReauthenticateNotifiesAndCompletesOutsideTheUserLock) {
  // The reader thread reads the user data and is joined: if the caller still held the user-data
  // lock, the join would block, so a listener or callback run under the lock makes the wait below
  // fail.
  auto read_on_other_thread = [this](Auth*) {
    std::thread reader([this] { session_.UserData(); });
    reader.join();
  };
  // Every token-listener call runs the cross-thread read.
  token_.on_call = read_on_other_thread;
  service().ScriptSignIn(FakeAuthService::kVerifyPassword, "uid-1", "tok-r",
                         "a@example.com");
  Future<void> future = user().Reauthenticate(
      EmailAuthProvider::GetCredential("a@example.com", "pw"));
  std::atomic<bool> read{false};
  // The callback is attached after the call returns, so it may run on another thread after the
  // wait ends; the flag records that its read finished.
  future.OnCompletion([&](const Future<void>&) {
    read_on_other_thread(nullptr);
    read = true;
  });
  // A bounded wait, so a listener stuck on the lock shows as a failure within ten seconds.
  ASSERT_TRUE(WaitForFuture(future, 10000));
  EXPECT_EQ(future.error(), kAuthErrorNone);
  EXPECT_EQ(token_.calls, 1);
  // The callback may still be running after the future completes, so the flag is polled for up to
  // 1000 × 5 ms, five seconds.
  for (int i = 0; i < 1000 && !read; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(read);
  // The hook is cleared so token calls during teardown do not start reader threads.
  token_.on_call = nullptr;
}

// A link or re-authentication whose reply arrives after a sign-out must
// not sign the user back in: no listener hears a sign-in, nothing is
// stored, the operation fails.
TEST_F(UserTest, AnOperationAnsweredAfterSignOutInstallsNothing) {
  struct Case {
    const char* name;
    FakeAuthService::Endpoint endpoint;
    std::function<Future<void>(User)> start;
  };
  const Case cases[] = {
      {"link password", FakeAuthService::kSignUp,
       [](User u) -> Future<void> {
         return u.LinkWithCredential(
             EmailAuthProvider::GetCredential("l@example.com", "pw"));
       }},
      {"link provider", FakeAuthService::kVerifyAssertion,
       [](User u) -> Future<void> {
         return u.LinkWithCredential(
             GoogleAuthProvider::GetCredential("google-id-token", nullptr));
       }},
      {"reauthenticate", FakeAuthService::kVerifyPassword,
       [](User u) -> Future<void> {
         return u.Reauthenticate(
             EmailAuthProvider::GetCredential("a@example.com", "pw"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without an e-mail: no password provider, so a password may be linked.
    session_.SignIn("uid-1", "tok-1");
    // The scripted body is replaced by the gated handler below; both answer for uid-1 with
    // tok-late.
    service().ScriptSignIn(c.endpoint, "uid-1", "tok-late", "a@example.com");
    // The reply waits until the user has signed out.
    auto gate = std::make_shared<Semaphore>();
    auto arrived = std::make_shared<Semaphore>();
    // The handler first reports that the request arrived, then holds its reply until the gate
    // opens.
    service().SetHandler(c.endpoint, [gate, arrived](const HttpRequestRecord&) {
      arrived->Post();
      gate->Wait();
      return Reply(
          FakeAuthService::SignInBody("uid-1", "tok-late", "a@example.com"));
    });
    Future<void> future = c.start(user());
    // The sign-out happens only once the request is at the service, so the reply really arrives
    // after it.
    ASSERT_TRUE(arrived->TimedWait(20000));
    auth()->SignOut();
    // Counters are zeroed after the sign-out so only the late reply's effects are counted.
    state_.calls = token_.calls = 0;
    gate->Post();
    ASSERT_TRUE(WaitForFuture(future));
    // The late reply installs nothing: the operation fails with no-signed-in-user, no listener
    // hears a call and nothing is stored.
    EXPECT_EQ(future.error(), kAuthErrorNoSignedInUser);
    EXPECT_FALSE(user().is_valid());
    EXPECT_EQ(state_.calls, 0);
    EXPECT_EQ(token_.calls, 0);
    EXPECT_EQ(session_.StoredText(), "");
  }
}

// A server that never answers must not keep the app from quitting:
// deleting the Auth cancels its transfer rather than wait for the
// transfer's own time limit.
TEST_F(UserTest, DeletionCancelsARequestTheServerDoesNotAnswer) {
  auto gate = std::make_shared<Semaphore>();
  auto arrived = std::make_shared<Semaphore>();
  service().SetHandler(FakeAuthService::kGetAccountInfo,
                       [gate, arrived](const HttpRequestRecord&) {
                         arrived->Post();
                         // The handler's own wait is bounded, so it ends even when nobody opens
                         // the gate.
                         gate->TimedWait(120000);
                         return Reply("{}");
                       });
  Future<void> reload = user().Reload();
  ASSERT_TRUE(arrived->TimedWait(20000));
  auto deleted = std::make_shared<Semaphore>();
  // The Auth is deleted on its own thread so the test can bound how long the deletion takes.
  std::thread deleter([this, deleted] {
    session_.DeleteAuth();
    deleted->Post();
  });
  // Twenty seconds is the budget for deletion, well below the handler's 120-second wait.
  bool in_time = deleted->TimedWait(20000);
  gate->Post();  // Lets a deletion that still waits finish.
  // Joined only after the gate opened, so a deletion still stuck on the request can finish first.
  deleter.join();
  EXPECT_TRUE(in_time) << "deletion waited for the unanswered request";
}

// Every operation that takes a credential asks it for its provider
// first, which logs two lines for an invalid one, then refuses it.
TEST_F(UserTest, AnInvalidCredentialIsLoggedAlikeEverywhere) {
  struct Case {
    const char* name;
    // Each case takes both the Auth and the user so sign-in and user operations share one table.
    std::function<Future<void>(Auth*, User)> start;
  };
  const Case cases[] = {
      {"SignInWithCredential",
       [](Auth* a, User) -> Future<void> {
         return a->SignInWithCredential(Credential());
       }},
      {"SignInAndRetrieveDataWithCredential",
       [](Auth* a, User) -> Future<void> {
         return a->SignInAndRetrieveDataWithCredential(Credential());
       }},
      {"LinkWithCredential",
       [](Auth*, User u) -> Future<void> {
         return u.LinkWithCredential(Credential());
       }},
      {"Reauthenticate",
       [](Auth*, User u) -> Future<void> {
         return u.Reauthenticate(Credential());
       }},
      {"ReauthenticateAndRetrieveData",
       [](Auth*, User u) -> Future<void> {
         return u.ReauthenticateAndRetrieveData(Credential());
       }},
  };
  for (const Case& c : cases) {
    firebase::test::LogCapture log;
    // Each entry point must refuse the empty credential with an invalid future.
    EXPECT_EQ(c.start(auth(), user()).status(), kFutureStatusInvalid) << c.name;
    // Each entry point logs the same three error lines in the same order.
    EXPECT_THAT(
        log.messages(kLogLevelError),
        ElementsAre("is_valid()", "Credential doesn't have an valid impl",
                    "auth_data && raw_credential"))
        << c.name;
  }
  // No entry point sent a request.
  EXPECT_TRUE(service().requests().empty());
}

TEST_F(UserTest, WhatDesktopDoesNotOffer) {
  FederatedOAuthProvider provider;
  // Both provider operations complete at once with unimplemented and a fixed message, without
  // reaching the service.
  for (Future<AuthResult> future :
       {user().LinkWithProvider(&provider),
        user().ReauthenticateWithProvider(&provider)}) {
    EXPECT_EQ(future.status(), kFutureStatusComplete);
    EXPECT_EQ(future.error(), kAuthErrorUnimplemented);
    EXPECT_STREQ(future.error_message(),
                 "Operation is not supported on non-mobile systems.");
  }
  // The failing link is also kept as the last result under kUserFn_LinkWithProvider.
  EXPECT_EQ(
      session_.data()->future_impl.LastResult(kUserFn_LinkWithProvider).error(),
      kAuthErrorUnimplemented);

  firebase::test::LogCapture log;
  // A null provider is not treated as unimplemented: it gives an invalid future and an
  // assert-level log naming the provider.
  EXPECT_EQ(user().LinkWithProvider(nullptr).status(), kFutureStatusInvalid);
  EXPECT_TRUE(log.Contains(kLogLevelAssert, "provider"));
  EXPECT_TRUE(service().requests().empty());
}

// The local emulator has no revocation endpoint: the fake's stands in.
// A phone sign-in reply for `uid`, as the service sends it.
std::string PhoneSignInBody(const std::string& uid,
                            const std::string& id_token) {
  // Tokens follow the same rule as AccountUpdateBody ("tok-l" gives "refresh-tok-l"), and every
  // reply carries the same phone number.
  return R"({"localId":")" + uid + R"(","idToken":")" + id_token +
         R"(","refreshToken":"refresh-)" + id_token +
         R"(","expiresIn":"3600","phoneNumber":"+15550100"})";
}

// What a phone credential does for the signed-in user: link the number,
// change it, re-authenticate; each a signInWithPhoneNumber with the
// verification's ID and code.
TEST_F(UserTest, PhoneCredentials) {
  // One phone credential, built from a verification ID and a code, is reused for linking, changing
  // the number and re-authenticating.
  const Credential phone =
      PhoneAuthProvider::GetCredential("session-1", "123456");
  // Returns the first recorded phone sign-in request, or an empty record when none was sent.
  auto sent = [this] {
    for (const HttpRequestRecord& request : service().requests()) {
      if (request.path == Path(FakeAuthService::kSignInWithPhoneNumber)) {
        return request;
      }
    }
    return HttpRequestRecord();
  };
  // Sets the account read to show the phone number both on the user and as a phone provider
  // record.
  auto phone_account = [this] {
    service().SetReply(
        FakeAuthService::kGetAccountInfo,
        Reply(R"({"users":[{"localId":"uid-1","phoneNumber":"+15550100",)"
              R"("providerUserInfo":[{"providerId":"phone",)"
              R"("phoneNumber":"+15550100","federatedId":"+15550100"}]}]})"));
  };

  // Linked with the user's token; the number shows in the user and its
  // provider records.
  service().SetReply(FakeAuthService::kSignInWithPhoneNumber,
                     Reply(PhoneSignInBody("uid-1", "tok-l")));
  phone_account();
  // The link sends the user's token tok-1 and no operation member; afterwards the number and a
  // single phone provider record show on the user.
  Future<AuthResult> linked = Finish(user().LinkWithCredential(phone));
  ASSERT_EQ(linked.error(), kAuthErrorNone) << linked.error_message();
  EXPECT_EQ(BodyMember(sent(), "sessionInfo"), "session-1");
  EXPECT_EQ(BodyMember(sent(), "code"), "123456");
  EXPECT_EQ(BodyMember(sent(), "idToken"), "tok-1");
  EXPECT_EQ(BodyMember(sent(), "operation"), "<absent>");
  EXPECT_EQ(user().phone_number(), "+15550100");
  ASSERT_EQ(user().provider_data().size(), 1u);
  EXPECT_EQ(user().provider_data()[0].provider_id(), "phone");
  // Linked already: refused before any request.
  service().ClearRequests();
  // With a phone provider already linked, a second link is refused at once and nothing is sent.
  EXPECT_EQ(Finish(user().LinkWithCredential(phone)).error(),
            kAuthErrorProviderAlreadyLinked);
  EXPECT_TRUE(service().requests().empty());

  // Changed with the user's token too, without the check.
  service().SetReply(FakeAuthService::kSignInWithPhoneNumber,
                     Reply(PhoneSignInBody("uid-1", "tok-u")));
  // Changing the number returns the user and sends tok-l, the token installed by the link, then
  // installs tok-u.
  Future<User> updated = Finish(user().UpdatePhoneNumberCredential(phone));
  ASSERT_EQ(updated.error(), kAuthErrorNone) << updated.error_message();
  EXPECT_EQ(updated.result()->uid(), "uid-1");
  EXPECT_EQ(BodyMember(sent(), "idToken"), "tok-l");
  EXPECT_EQ(session_.UserData().id_token, "tok-u");

  // The number is another account's: the service sends a temporary proof
  // and no tokens; the user stays as it was.
  service().SetReply(FakeAuthService::kSignInWithPhoneNumber,
                     Reply(R"({"temporaryProof":"proof",)"
                           R"("phoneNumber":"+15550100"})"));
  // A reply with a temporary proof and no tokens is mapped to credential-already-in-use, and tok-u
  // stays.
  EXPECT_EQ(Finish(user().UpdatePhoneNumberCredential(phone)).error(),
            kAuthErrorCredentialAlreadyInUse);
  EXPECT_EQ(session_.UserData().id_token, "tok-u");

  // Re-authentication says so, and goes without the user's token.
  service().ClearRequests();
  service().SetReply(FakeAuthService::kSignInWithPhoneNumber,
                     Reply(PhoneSignInBody("uid-1", "tok-r")));
  // Re-authentication marks the request with operation REAUTH, sends no user token and installs
  // tok-r.
  ASSERT_EQ(Finish(user().Reauthenticate(phone)).error(), kAuthErrorNone);
  EXPECT_EQ(BodyMember(sent(), "operation"), "REAUTH");
  EXPECT_EQ(BodyMember(sent(), "idToken"), "<absent>");
  EXPECT_EQ(session_.UserData().id_token, "tok-r");
  // Another account's number: user-mismatch.
  service().SetReply(FakeAuthService::kSignInWithPhoneNumber,
                     Reply(PhoneSignInBody("uid-2", "tok-2")));
  // A reply for uid-2 gives a user mismatch, and the signed-in uid stays uid-1.
  service().SetReply(FakeAuthService::kGetAccountInfo,
                     Reply(FakeAuthService::AccountInfoBody("uid-2")));
  EXPECT_EQ(Finish(user().Reauthenticate(phone)).error(),
            kAuthErrorUserMismatch);
  EXPECT_EQ(session_.UserData().uid, "uid-1");

  // A number needs a phone credential.
  EXPECT_EQ(user().UpdatePhoneNumberCredential(Credential()).status(),
            kFutureStatusInvalid);
  Future<User> not_phone = Finish(user().UpdatePhoneNumberCredential(
      EmailAuthProvider::GetCredential("a@example.com", "pw")));
  EXPECT_EQ(not_phone.error(), kAuthErrorInvalidCredential);
  Future<User> no_code = Finish(user().UpdatePhoneNumberCredential(
      PhoneAuthProvider::GetCredential("session-1", "")));
  EXPECT_EQ(no_code.error(), kAuthErrorMissingVerificationCode);
}

TEST_F(UserTest, RevokeTokenWithAuthorizationCode) {
  // Two service answers: an empty success and a 400 with INVALID_IDP_RESPONSE, expected to map to
  // invalid-credential.
  const struct {
    HttpReply reply;
    AuthError error;
  } cases[] = {
      {Reply("{}"), kAuthErrorNone},
      {[] {
         HttpReply reply;
         reply.status = 400;
         reply.body = FakeAuthService::ErrorBody(400, "INVALID_IDP_RESPONSE");
         return reply;
       }(),
       kAuthErrorInvalidCredential},
  };
  for (const auto& c : cases) {
    // Each case installs its reply and clears the log, so exactly one revoke request is expected
    // each time.
    service().SetReply(FakeAuthService::kRevokeToken, c.reply);
    service().ClearRequests();
    Future<void> revoked =
        Finish(auth()->RevokeTokenWithAuthorizationCode("apple-code"));
    EXPECT_EQ(revoked.error(), c.error) << revoked.error_message();
    ASSERT_THAT(Paths(), ElementsAre(Path(FakeAuthService::kRevokeToken)));
    const HttpRequestRecord request = service().requests()[0];
    EXPECT_EQ(BodyMember(request, "idToken"), "tok-1");
    // The revoke request names Apple as provider and sends the code as token with tokenType CODE,
    // with the user's token.
    EXPECT_EQ(BodyMember(request, "providerId"), "apple.com");
    EXPECT_EQ(BodyMember(request, "tokenType"), "CODE");
    EXPECT_EQ(BodyMember(request, "token"), "apple-code");
    // The user stays signed in either way.
    EXPECT_EQ(user().uid(), "uid-1");
  }
  // The last result is the second, failing case's.
  EXPECT_EQ(auth()->RevokeTokenWithAuthorizationCodeLastResult().error(),
            kAuthErrorInvalidCredential);

  // After a sign-out the call returns an invalid future, its last result reads invalid too, and no
  // request is sent.
  auth()->SignOut();
  service().ClearRequests();
  EXPECT_EQ(auth()->RevokeTokenWithAuthorizationCode("apple-code").status(),
            kFutureStatusInvalid);
  EXPECT_EQ(auth()->RevokeTokenWithAuthorizationCodeLastResult().status(),
            kFutureStatusInvalid);
  EXPECT_TRUE(Paths().empty());
}

}  // namespace
}  // namespace auth
}  // namespace firebase
