// Sign-in operations against the fake service, end to end through the
// engine: requests on the wire, replies, installed user, listeners.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "firebase/app/app.h"
#include "firebase/auth/auth.h"
#include "firebase/auth/auth_data.h"
#include "firebase/auth/auth_error.h"
#include "firebase/auth/auth_operations.h"
#include "firebase/util/variant_json.h"
#include "testing/auth_worker.h"
#include "testing/fake_auth_service.h"
#include "testing/future_wait.h"
#include "testing/heartbeat_controller_peer.h"
#include "testing/log_capture.h"
#include "testing/memory_user_store.h"
#include "testing/test_apps.h"

namespace firebase {
namespace auth {
namespace {

using firebase::test::FakeAuthService;
using firebase::test::HttpReply;
using firebase::test::HttpRequestRecord;
using firebase::test::WaitForFuture;
using ::testing::ElementsAre;
using Endpoint = FakeAuthService::Endpoint;

// Counts notifications and remembers the thread of the last one.
class StateCounter : public AuthStateListener {
 public:
  // Runs on the thread that delivers the notification; the thread is recorded before the count
  // goes up, and tests compare it with their own thread to show notifications come from elsewhere.
  void OnAuthStateChanged(Auth*) override {
    thread = std::this_thread::get_id();
    ++calls;
  }
  // Atomic because the worker writes it while the test thread reads and resets it.
  std::atomic<int> calls{0};
  std::thread::id thread;
};

// The ID-token counterpart of StateCounter, counted and thread-checked the same way.
class TokenCounter : public IdTokenListener {
 public:
  void OnIdTokenChanged(Auth*) override {
    thread = std::this_thread::get_id();
    ++calls;
  }
  std::atomic<int> calls{0};
  std::thread::id thread;
};

// Parses the JSON body the fake service recorded, so tests can inspect members by key.
Variant Body(const HttpRequestRecord& request) {
  return JsonToVariant(request.body.c_str());
}

// Gives the named body member when it is a string, and "<absent>" when it is missing or of another
// type. Either way the result fits one EXPECT_EQ: the phone sign-in body, which has no idToken,
// yields "<absent>".
std::string Member(const HttpRequestRecord& request, const char* name) {
  Variant body = Body(request);
  auto it = body.map().find(Variant(name));
  // A member holding an array or number also counts as absent, not just a missing key.
  if (it == body.map().end() || !it->second.is_string()) return "<absent>";
  return std::string(it->second.string_view());
}

// Each test gets a fresh fake service, an App and Auth aimed at it, and both listeners registered
// with zeroed counts, so counts reflect only that test's operations.
class SignInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared so the process environment plays no part; the emulator address comes only from the
    // UseEmulator call below.
    unsetenv("USE_AUTH_EMULATOR");
    AppOptions options = firebase::test::RequiredAppOptions();
    // This key comes back as the "key=test-key" query on every request and inside the requestUri
    // that credential sign-ins send.
    options.set_api_key("test-key");
    app_.reset(App::Create(options, "sign_in_test"));
    ASSERT_NE(app_, nullptr);
    // Today recorded before the first request asks for it, which waits for
    // the file only briefly (a loaded machine may take longer to write it).
    heartbeat::HeartbeatControllerPeer::WaitForJobs(
        *app_->GetHeartbeatController());
    // GetAuth hands back a raw pointer; auth_ owns it from here, and TearDown deletes it.
    auth_.reset(Auth::GetAuth(app_.get()));
    auth_->UseEmulator("127.0.0.1", static_cast<uint32_t>(service_.port()));
    // Loaded, and the first notification over.
    firebase::test::DrainAuthWorker(auth_.get());
    // Counts are zeroed only after both listeners are added, so any call made as a listener is
    // registered does not count toward a test's expectations.
    auth_->AddAuthStateListener(&state_);
    auth_->AddIdTokenListener(&token_);
    state_.calls = 0;
    token_.calls = 0;
  }
  void TearDown() override {
    // Auth is deleted before the App it was created from. Deleting it here, not in member
    // destruction, also keeps state_ and token_ alive meanwhile: they are declared after auth_ and
    // would otherwise be destroyed first.
    auth_.reset();
    app_.reset();
  }

  // Runs a sign-in to completion.
  template <typename T>
  const Future<T>& Finish(const Future<T>& future) {
    // EXPECT rather than ASSERT: a timeout is recorded, but the test still reads the future's
    // error.
    EXPECT_TRUE(WaitForFuture(future));
    // Returns the same future so a call can be wrapped and checked inline, as in
    // Finish(...).error().
    return future;
  }
  // Signs in "uid-1" with e-mail and password; returns its future.
  Future<AuthResult> SignInAs(const std::string& uid,
                              const std::string& token) {
    service_.ScriptSignIn(FakeAuthService::kVerifyPassword, uid, token,
                          uid + "@example.com");
    return Finish(auth_->SignInWithEmailAndPassword("a@example.com", "pw"));
  }

  firebase::test::MemoryUserStore store_;
  FakeAuthService service_;
  std::unique_ptr<App> app_;
  std::unique_ptr<Auth> auth_;
  StateCounter state_;
  TokenCounter token_;
};

// With a display language set, a password sign-in sends exactly two requests: verifyPassword, then
// a lookup carrying the new ID token.
TEST_F(SignInTest, EmailSignInLooksTheAccountUpWithTheNewToken) {
  // Set on purpose, so the missing locale header below shows that sign-in requests ignore it.
  auth_->set_language_code("fr");
  service_.ScriptSignIn(FakeAuthService::kVerifyPassword, "uid-1", "tok-1",
                        "a@example.com");
  Future<AuthResult> future =
      auth_->SignInWithEmailAndPassword("a@example.com", "secret");
  ASSERT_TRUE(WaitForFuture(future));
  ASSERT_EQ(future.error(), kAuthErrorNone) << future.error_message();
  EXPECT_STREQ(future.error_message(), "");

  std::vector<HttpRequestRecord> requests = service_.requests();
  // Exactly two: a lookup that failed or repeated would change the count.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path,
            FakeAuthService::Path(FakeAuthService::kVerifyPassword));
  EXPECT_EQ(requests[0].query, "key=test-key");
  EXPECT_EQ(Member(requests[0], "email"), "a@example.com");
  EXPECT_EQ(Member(requests[0], "password"), "secret");
  EXPECT_TRUE(
      Body(requests[0]).map()[Variant("returnSecureToken")].bool_value());
  // header() returns a pointer, null when the header is absent; here it is dereferenced because it
  // must be present.
  EXPECT_EQ(*requests[0].header("Content-Type"), "application/json");
  // Sign-in requests carry no locale. The app's first request carries
  // today's heartbeat with the app ID; the next one has nothing to send.
  EXPECT_EQ(requests[0].header("X-Firebase-Locale"), nullptr);
  ASSERT_NE(requests[0].header("x-firebase-client"), nullptr);
  EXPECT_FALSE(requests[0].header("x-firebase-client")->empty());
  ASSERT_NE(requests[0].header("X-Firebase-GMPID"), nullptr);
  EXPECT_EQ(*requests[0].header("X-Firebase-GMPID"), "app");
  // Only the first request of the app carries the heartbeat headers; by the second there is
  // nothing left to send.
  EXPECT_EQ(requests[1].header("x-firebase-client"), nullptr);
  EXPECT_EQ(requests[1].header("X-Firebase-GMPID"), nullptr);
  EXPECT_EQ(requests[1].path,
            FakeAuthService::Path(FakeAuthService::kGetAccountInfo));
  EXPECT_EQ(Member(requests[1], "idToken"), "tok-1");

  const AuthResult& result = *future.result();
  EXPECT_EQ(result.user.uid(), "uid-1");
  // A password sign-in returns no credential in its result.
  EXPECT_FALSE(result.credential.is_valid());
  User user = auth_->current_user();
  EXPECT_TRUE(user.is_valid());
  EXPECT_EQ(user.uid(), "uid-1");
  EXPECT_EQ(user.email(), "a@example.com");
  EXPECT_EQ(user.provider_id(), "Firebase");
  EXPECT_FALSE(user.is_anonymous());
  EXPECT_EQ(user.metadata().last_sign_in_timestamp, 1700000001000u);
  EXPECT_THAT(user.provider_data(), ::testing::SizeIs(1));
  EXPECT_EQ(user.provider_data()[0].provider_id(), "password");
  {
    // The internal user data is read with the future_impl mutex held, since the sign-in that wrote
    // it completed on another thread.
    AuthData* data = auth_->auth_data();
    MutexLock lock(data->future_impl.mutex());
    EXPECT_EQ(data->user_data->id_token, "tok-1");
    // After a password sign-in, the access token equals the ID token; the refresh token is the one
    // ScriptSignIn scripts for "tok-1".
    EXPECT_EQ(data->user_data->access_token, "tok-1");
    EXPECT_EQ(data->user_data->refresh_token, "refresh-tok-1");
    EXPECT_TRUE(data->user_data->has_email_password_credential);
    EXPECT_GT(data->user_data->access_token_expiration_date, 1700000000);
  }
  EXPECT_EQ(state_.calls, 1);
  EXPECT_EQ(token_.calls, 1);
  // Both notifications arrive on a thread other than the test's, the one that completed the
  // sign-in.
  EXPECT_NE(state_.thread, std::this_thread::get_id());
  EXPECT_NE(token_.thread, std::this_thread::get_id());
}

// ApplySignOutRule returns false and keeps the user for errors that do not end the session, and
// returns true after signing out for user-disabled.
TEST_F(SignInTest, LinkedProvidersAndTheSignOutRule) {
  SignInAs("uid-1", "tok-1");
  EXPECT_TRUE(IsProviderLinked(auth_->auth_data(), "password"));
  EXPECT_FALSE(IsProviderLinked(auth_->auth_data(), kProviderIdGoogle));
  // Each of these errors must leave the user in place, even the invalid user token.
  for (AuthError kept : {kAuthErrorWrongPassword, kAuthErrorInvalidUserToken,
                         kAuthErrorNetworkRequestFailed}) {
    EXPECT_FALSE(ApplySignOutRule(auth_->auth_data(), kept));
  }
  EXPECT_TRUE(auth_->current_user().is_valid());
  EXPECT_TRUE(ApplySignOutRule(auth_->auth_data(), kAuthErrorUserDisabled));
  EXPECT_FALSE(auth_->current_user().is_valid());
  EXPECT_FALSE(IsProviderLinked(auth_->auth_data(), "password"));
  // Two of each: one from SignInAs, one from the sign-out that user-disabled caused.
  EXPECT_EQ(state_.calls, 2);
  EXPECT_EQ(token_.calls, 2);
}

// Counts traced: first sign-in makes state 1 and token 1; same uid with a new token makes token 2
// only; uid-2 makes state 2 and token 3; sign-out makes state 3 and token 4; a second sign-out
// with no user changes nothing.
TEST_F(SignInTest, SignInRulesForListeners) {
  SignInAs("uid-1", "tok-1");
  // Same user, new token: only the token listeners hear of it.
  SignInAs("uid-1", "tok-2");
  EXPECT_EQ(state_.calls, 1);
  EXPECT_EQ(token_.calls, 2);
  // Another user.
  SignInAs("uid-2", "tok-3");
  EXPECT_EQ(state_.calls, 2);
  EXPECT_EQ(token_.calls, 3);
  auth_->SignOut();
  EXPECT_EQ(state_.calls, 3);
  EXPECT_EQ(token_.calls, 4);
  EXPECT_FALSE(auth_->current_user().is_valid());
  // Signing out with nobody signed in must notify no one.
  auth_->SignOut();
  EXPECT_EQ(state_.calls, 3);
  EXPECT_EQ(token_.calls, 4);
}

// Every row of the service error table, answered as a 400, must map to its AuthError and that
// error's standard message.
TEST_F(SignInTest, EveryServiceErrorString) {
  SignInAs("uid-1", "tok-1");
  // Zeroed after the successful sign-in, so only the failed attempts could add calls.
  state_.calls = token_.calls = 0;
  for (const ServiceErrorString& row : ServiceErrorStrings()) {
    service_.SetError(FakeAuthService::kVerifyPassword, 400, row.text);
    // Cleared per row, so the size check counts this attempt alone: one request, with no lookup
    // after a failed sign-in and no retry.
    service_.ClearRequests();
    Future<AuthResult> future =
        Finish(auth_->SignInWithEmailAndPassword("a@b.c", "pw"));
    EXPECT_EQ(future.error(), row.error) << row.text;
    EXPECT_STREQ(future.error_message(), GetAuthErrorMessage(row.error))
        << row.text;
    EXPECT_EQ(service_.requests().size(), 1u) << row.text;
  }
  // Sign-in errors never sign the user out.
  EXPECT_EQ(auth_->current_user().uid(), "uid-1");
  EXPECT_EQ(state_.calls, 0);
  EXPECT_EQ(token_.calls, 0);
}

// Replies that are empty, truncated, mistyped, HTML, or carry a flat error string all fail as
// kAuthErrorFailure with the internal-error message, and uid-9 is never installed.
TEST_F(SignInTest, MalformedRepliesChangeNothing) {
  SignInAs("uid-1", "tok-1");
  state_.calls = token_.calls = 0;
  struct Case {
    Endpoint endpoint;
    int status;
    const char* body;
    const char* content_type;
  } cases[] = {
      {FakeAuthService::kVerifyPassword, 200, "", "application/json"},
      {FakeAuthService::kVerifyPassword, 200, "{\"localId\":\"x\",\"idTok",
       "application/json"},
      {FakeAuthService::kVerifyPassword, 200, "{\"idToken\":[1,2]}",
       "application/json"},
      {FakeAuthService::kVerifyPassword, 500, "<html>Server Error</html>",
       "text/html"},
      {FakeAuthService::kVerifyPassword, 400, "{\"error\":\"flat\"}",
       "application/json"},
      {FakeAuthService::kGetAccountInfo, 200, "{\"users\":[]}",
       "application/json"},
      {FakeAuthService::kGetAccountInfo, 200, "", "application/json"},
  };
  for (const Case& c : cases) {
    // Re-scripts a working sign-in and lookup for uid-9 on every pass; SetReply then breaks just
    // one endpoint. For the getAccountInfo rows, the sign-in reply parses and the lookup is what
    // fails.
    service_.ScriptSignIn(FakeAuthService::kVerifyPassword, "uid-9", "tok-9");
    HttpReply reply;
    reply.status = c.status;
    reply.body = c.body;
    reply.content_type = c.content_type;
    service_.SetReply(c.endpoint, reply);
    Future<AuthResult> future =
        Finish(auth_->SignInWithEmailAndPassword("a@b.c", "pw"));
    // Even the 500 with an HTML body is a plain failure here, not a network error.
    EXPECT_EQ(future.error(), kAuthErrorFailure) << c.body;
    EXPECT_STREQ(future.error_message(), "An internal error has occurred.");
  }
  // The earlier user survives every case, and no listener hears of any of them.
  EXPECT_EQ(auth_->current_user().uid(), "uid-1");
  EXPECT_EQ(state_.calls, 0);
  EXPECT_EQ(token_.calls, 0);
}

// Failures below HTTP, whether a body cut short or a connection refused, both map to
// kAuthErrorNetworkRequestFailed.
TEST_F(SignInTest, TransportFailuresAreNetworkErrors) {
  // Dropped in the middle of the body.
  HttpReply dropped;
  dropped.body = FakeAuthService::SignInBody("uid-1", "tok-1");
  // The connection closes after 10 bytes of a valid sign-in body, so the reply never reaches
  // parsing intact.
  dropped.drop_after_bytes = 10;
  service_.SetReply(FakeAuthService::kVerifyPassword, dropped);
  Future<AuthResult> future =
      Finish(auth_->SignInWithEmailAndPassword("a@b.c", "pw"));
  EXPECT_EQ(future.error(), kAuthErrorNetworkRequestFailed);
  EXPECT_STREQ(future.error_message(),
               GetAuthErrorMessage(kAuthErrorNetworkRequestFailed));

  // Refused: nothing listens on the port any more.
  int port;
  {
    // A service created and destroyed only to learn a port that then has no listener.
    FakeAuthService gone;
    port = gone.port();
  }
  auth_->UseEmulator("127.0.0.1", static_cast<uint32_t>(port));
  Future<AuthResult> refused = Finish(auth_->SignInAnonymously());
  EXPECT_EQ(refused.error(), kAuthErrorNetworkRequestFailed);
  // No user was ever installed in this test, and the refused attempt installs none.
  EXPECT_FALSE(auth_->current_user().is_valid());
}

// Each bad argument fails its future at once, with a fixed error and message, and nothing reaches
// the service.
TEST_F(SignInTest, ArgumentChecksSendNothing) {
  firebase::test::LogCapture log;
  // The one message shared by every malformed or missing action code and e-mail link below.
  const char* kBadCode = GetAuthErrorMessage(kAuthErrorInvalidActionCode);
  const char* kLink = "https://a.b/?mode=signIn&oobCode=c";
  ActionCodeSettings in_app;
  // Makes the sign-in link case below fail on its empty e-mail; the default ActionCodeSettings
  // case fails because this flag is unset.
  in_app.handle_code_in_app = true;
  struct Case {
    Future<void> future;
    int error;
    const char* message;
  } cases[] = {
      {auth_->SignInWithEmailAndPassword("", ""), kAuthErrorMissingEmail,
       "An email address must be provided."},
      {auth_->SignInWithEmailAndPassword("a@b.c", nullptr),
       kAuthErrorMissingPassword, "A password must be provided."},
      {auth_->CreateUserWithEmailAndPassword(nullptr, "pw"),
       kAuthErrorMissingEmail, "An email address must be provided."},
      {auth_->CreateUserWithEmailAndPassword("a@b.c", ""),
       kAuthErrorMissingPassword, "A password must be provided."},
      {auth_->SignInWithCustomToken(""), kAuthErrorInvalidCustomToken,
       "The custom token format is incorrect. Please check the "
       "documentation."},
      {auth_->FetchProvidersForEmail(""), kAuthErrorMissingEmail,
       "An email address must be provided."},
      {auth_->SendPasswordResetEmail(nullptr), kAuthErrorMissingEmail,
       "An email address must be provided."},
      {auth_->SignInWithCredential(EmailAuthProvider::GetCredential("", "")),
       kAuthErrorMissingEmail, "An email address must be provided."},
      // A phone credential needs a verification's ID and code; nothing
      // else may call itself a phone credential.
      {auth_->SignInAndRetrieveDataWithCredential(
           OAuthProvider::GetCredential("phone", "i", "a")),
       kAuthErrorInvalidCredential, kNotAPhoneCredentialMessage},
      {auth_->SignInWithCredential(PhoneAuthProvider::GetCredential("", "1")),
       kAuthErrorMissingVerificationId,
       "The Phone Auth Credential was created with an empty verification ID"},
      {auth_->SignInWithCredential(PhoneAuthProvider::GetCredential("v", "")),
       kAuthErrorMissingVerificationCode,
       "The Phone Auth Credential was created with an empty sms verification "
       "Code"},
      // The e-mail actions.
      {auth_->ApplyActionCode(""), kAuthErrorInvalidActionCode, kBadCode},
      {auth_->CheckActionCode(nullptr), kAuthErrorInvalidActionCode, kBadCode},
      {auth_->VerifyPasswordResetCode(""), kAuthErrorInvalidActionCode,
       kBadCode},
      {auth_->ConfirmPasswordReset("", "pw"), kAuthErrorInvalidActionCode,
       kBadCode},
      // Without a password the service would only look at the code.
      {auth_->ConfirmPasswordReset("code", ""), kAuthErrorMissingPassword,
       "A password must be provided."},
      {auth_->SendSignInLinkToEmail("", in_app), kAuthErrorMissingEmail,
       "An email address must be provided."},
      {auth_->SendSignInLinkToEmail("a@b.c", ActionCodeSettings()),
       kAuthErrorFailure, kSignInLinkNeedsCodeInAppMessage},
      {auth_->SignInWithEmailLink("", kLink), kAuthErrorMissingEmail,
       "An email address must be provided."},
      {auth_->SignInWithEmailLink("a@b.c", nullptr),
       kAuthErrorInvalidActionCode, kBadCode},
      {auth_->SignInWithEmailLink("a@b.c",
                                  "https://a.b/?mode=resetPassword&oobCode=c"),
       kAuthErrorInvalidActionCode, kBadCode},
      {auth_->SignInWithCredential(
           EmailAuthProvider::GetCredentialWithLink("a@b.c", "https://a.b/")),
       kAuthErrorInvalidActionCode, kBadCode},
      {auth_->SignInAndRetrieveDataWithCredential(
           EmailAuthProvider::GetCredentialWithLink("", kLink)),
       kAuthErrorMissingEmail, "An email address must be provided."},
  };
  // Federated sign-in is answered as unimplemented here, both in the future and in
  // SignInWithProviderLastResult.
  FederatedOAuthProvider provider;
  Future<AuthResult> federated = auth_->SignInWithProvider(&provider);
  for (const Case& c : cases) {
    // Checked as complete without waiting, which shows each check ran before any request could be
    // made.
    EXPECT_EQ(c.future.status(), kFutureStatusComplete) << c.message;
    EXPECT_EQ(c.future.error(), c.error) << c.message;
    EXPECT_STREQ(c.future.error_message(), c.message);
  }
  EXPECT_EQ(federated.error(), kAuthErrorUnimplemented);
  EXPECT_STREQ(federated.error_message(),
               "Operation is not supported on non-mobile systems.");
  EXPECT_EQ(auth_->SignInWithProviderLastResult().error(),
            kAuthErrorUnimplemented);

  // An invalid credential: an invalid future, and the process goes on.
  Future<User> invalid = auth_->SignInWithCredential(Credential());
  EXPECT_EQ(invalid.status(), kFutureStatusInvalid);
  EXPECT_TRUE(log.Contains(kLogLevelError, "auth_data && raw_credential"));
  // Text that is not UTF-8 cannot make a body: a failure, nothing sent.
  Future<AuthResult> garbled =
      Finish(auth_->SignInWithEmailAndPassword("\xc3\x28@b.c", "pw"));
  EXPECT_EQ(garbled.error(), kAuthErrorFailure);
  // Zero for the whole test: none of the calls above sent anything, the malformed UTF-8 e-mail
  // included.
  EXPECT_EQ(service_.requests().size(), 0u);
}

// A second anonymous sign-in while the anonymous user is signed in completes at once with that
// user and sends nothing.
TEST_F(SignInTest, AnonymousSignInIsReused) {
  HttpReply reply;
  reply.body = FakeAuthService::SignInBody("anon-1", "tok-a");
  service_.SetReply(FakeAuthService::kSignupNewUser, reply);
  HttpReply account;
  account.body = FakeAuthService::AccountInfoBody("anon-1");
  service_.SetReply(FakeAuthService::kGetAccountInfo, account);

  Future<AuthResult> first = Finish(auth_->SignInAnonymously());
  ASSERT_EQ(first.error(), kAuthErrorNone);
  EXPECT_TRUE(first.result()->user.is_anonymous());
  HttpRequestRecord sign_up = service_.requests()[0];
  // The sign-up request carries only returnSecureToken: one member, no e-mail or password.
  EXPECT_THAT(Body(sign_up).map(), ::testing::SizeIs(1));  // returnSecureToken

  Future<AuthResult> second = auth_->SignInAnonymously();
  // Complete without waiting: the call was answered locally.
  EXPECT_EQ(second.status(), kFutureStatusComplete);
  EXPECT_EQ(second.error(), kAuthErrorNone);
  EXPECT_EQ(second.result()->user.uid(), "anon-1");
  EXPECT_TRUE(second.result()->additional_user_info.provider_id.empty());
  // Only the first sign-in's two requests were ever made.
  EXPECT_THAT(
      service_.paths(),
      ElementsAre(FakeAuthService::Path(FakeAuthService::kSignupNewUser),
                  FakeAuthService::Path(FakeAuthService::kGetAccountInfo)));
  EXPECT_EQ(auth_->SignInAnonymouslyLastResult().status(),
            kFutureStatusComplete);
}

// Credential sign-ins per provider: the assertion request each one builds, the user it installs,
// and what comes back as additional user info.
TEST_F(SignInTest, CredentialSignIns) {
  service_.ScriptSignIn(FakeAuthService::kVerifyAssertion, "g-1", "tok-g");
  Future<User> google = Finish(auth_->SignInWithCredential(
      GoogleAuthProvider::GetCredential("google-id-token", nullptr)));
  ASSERT_EQ(google.error(), kAuthErrorNone) << google.error_message();
  EXPECT_EQ(google.result()->uid(), "g-1");
  HttpRequestRecord assertion = service_.requests()[0];
  // The Google ID token goes in a form-encoded postBody; a null access token adds nothing to it.
  EXPECT_EQ(Member(assertion, "postBody"),
            "providerId=google.com&id_token=google-id-token");
  // requestUri is rebuilt from the emulator host and port, the assertion path and the API key.
  EXPECT_EQ(Member(assertion, "requestUri"),
            "http://127.0.0.1:" + std::to_string(service_.port()) +
                FakeAuthService::Path(FakeAuthService::kVerifyAssertion) +
                "?key=test-key");
  EXPECT_EQ(auth_->SignInWithCredentialLastResult().status(),
            kFutureStatusComplete);

  HttpReply github;
  // rawUserInfo is a JSON string nested inside the reply; its login becomes
  // additional_user_info.user_name.
  github.body =
      R"({"localId":"gh-1","idToken":"tok-gh","providerId":"github.com",)"
      R"("rawUserInfo":"{\"login\":\"octocat\"}"})";
  service_.SetReply(FakeAuthService::kVerifyAssertion, github);
  HttpReply account;
  account.body = FakeAuthService::AccountInfoBody("gh-1");
  service_.SetReply(FakeAuthService::kGetAccountInfo, account);
  Future<AuthResult> with_data =
      Finish(auth_->SignInAndRetrieveDataWithCredential(
          GitHubAuthProvider::GetCredential("gh-token")));
  ASSERT_EQ(with_data.error(), kAuthErrorNone);
  EXPECT_EQ(with_data.result()->additional_user_info.user_name, "octocat");
  EXPECT_EQ(with_data.result()->additional_user_info.provider_id, "github.com");

  // Confirmation asked: value 6, the GitHub user stays.
  HttpReply confirm;
  // A reply that asks for confirmation fails the sign-in and keeps the current user.
  confirm.body = R"({"needConfirmation":true,"email":"x@y.z"})";
  service_.SetReply(FakeAuthService::kVerifyAssertion, confirm);
  Future<AuthResult> refused =
      Finish(auth_->SignInAndRetrieveDataWithCredential(
          FacebookAuthProvider::GetCredential("fb")));
  EXPECT_EQ(refused.error(), kAuthErrorAccountExistsWithDifferentCredentials);
  EXPECT_EQ(auth_->current_user().uid(), "gh-1");

  // A phone credential: the verification's ID and code, a new account
  // said so, and the provider is "phone".
  HttpReply phone;
  phone.body =
      R"({"localId":"ph-1","idToken":"tok-ph","refreshToken":"r-ph",)"
      R"("expiresIn":"3600","isNewUser":true,"phoneNumber":"+15550100"})";
  service_.SetReply(FakeAuthService::kSignInWithPhoneNumber, phone);
  account.body = FakeAuthService::AccountInfoBody("ph-1");
  service_.SetReply(FakeAuthService::kGetAccountInfo, account);
  // Cleared so requests()[0] is the phone sign-in itself.
  service_.ClearRequests();
  Future<AuthResult> by_phone =
      Finish(auth_->SignInAndRetrieveDataWithCredential(
          PhoneAuthProvider::GetCredential("session-1", "123456")));
  ASSERT_EQ(by_phone.error(), kAuthErrorNone) << by_phone.error_message();
  EXPECT_EQ(by_phone.result()->user.uid(), "ph-1");
  EXPECT_TRUE(by_phone.result()->additional_user_info.is_new_user);
  EXPECT_EQ(by_phone.result()->additional_user_info.provider_id, "phone");
  HttpRequestRecord sign_in = service_.requests()[0];
  EXPECT_EQ(sign_in.path,
            FakeAuthService::Path(FakeAuthService::kSignInWithPhoneNumber));
  EXPECT_EQ(Member(sign_in, "sessionInfo"), "session-1");
  EXPECT_EQ(Member(sign_in, "code"), "123456");
  // The phone sign-in is sent without an ID token or an operation member.
  EXPECT_EQ(Member(sign_in, "idToken"), "<absent>");
  EXPECT_EQ(Member(sign_in, "operation"), "<absent>");

  // A password credential goes through verifyPassword.
  service_.ScriptSignIn(FakeAuthService::kVerifyPassword, "p-1", "tok-p",
                        "p@b.c");
  Future<User> password = Finish(auth_->SignInWithCredential(
      EmailAuthProvider::GetCredential("p@b.c", "pw")));
  EXPECT_EQ(password.error(), kAuthErrorNone);
  EXPECT_EQ(password.result()->email(), "p@b.c");
}

// The custom-token reply has no localId, so the installed uid can only come from the account
// lookup.
TEST_F(SignInTest, CustomTokenTakesTheUidFromTheLookup) {
  HttpReply reply;
  reply.body = R"({"idToken":"tok-c","refreshToken":"r","expiresIn":"3600"})";
  service_.SetReply(FakeAuthService::kVerifyCustomToken, reply);
  HttpReply account;
  account.body = FakeAuthService::AccountInfoBody("custom-1");
  service_.SetReply(FakeAuthService::kGetAccountInfo, account);
  Future<AuthResult> future = Finish(auth_->SignInWithCustomToken("jwt"));
  ASSERT_EQ(future.error(), kAuthErrorNone);
  EXPECT_EQ(future.result()->user.uid(), "custom-1");
  EXPECT_EQ(Member(service_.requests()[0], "token"), "jwt");
  // One state notification: a user appeared where there was none.
  EXPECT_EQ(state_.calls, 1);
}

TEST_F(SignInTest, CreateFetchAndReset) {
  service_.ScriptSignIn(FakeAuthService::kSignupNewUser, "new-1", "tok-n",
                        "n@b.c");
  Future<AuthResult> created =
      Finish(auth_->CreateUserWithEmailAndPassword("n@b.c", "pw"));
  ASSERT_EQ(created.error(), kAuthErrorNone);
  EXPECT_FALSE(created.result()->user.is_anonymous());
  // The sign-up body has three members, two more than the anonymous sign-up's.
  EXPECT_THAT(Body(service_.requests()[0]).map(), ::testing::SizeIs(3));

  HttpReply providers;
  // allProviders becomes the result's providers list.
  providers.body = R"({"allProviders":["password"],"registered":true})";
  service_.SetReply(FakeAuthService::kCreateAuthUri, providers);
  Future<Auth::FetchProvidersResult> fetched =
      Finish(auth_->FetchProvidersForEmail("n@b.c"));
  ASSERT_EQ(fetched.error(), kAuthErrorNone);
  EXPECT_THAT(fetched.result()->providers, ElementsAre("password"));

  HttpReply empty;
  // An empty body is success for this endpoint, unlike the empty sign-in reply that fails in
  // MalformedRepliesChangeNothing.
  empty.body = "";
  service_.SetReply(FakeAuthService::kGetOobConfirmationCode, empty);
  service_.ClearRequests();
  Future<void> reset = Finish(auth_->SendPasswordResetEmail("n@b.c"));
  EXPECT_EQ(reset.error(), kAuthErrorNone);
  // The locale header appears only from the request made after the language is set.
  auth_->set_language_code("fr");
  Finish(auth_->SendPasswordResetEmail("n@b.c"));
  std::vector<HttpRequestRecord> requests = service_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].header("X-Firebase-Locale"), nullptr);
  EXPECT_EQ(*requests[1].header("X-Firebase-Locale"), "fr");
  EXPECT_EQ(Member(requests[1], "requestType"), "PASSWORD_RESET");

  // The service text EMAIL_NOT_FOUND maps to kAuthErrorUserNotFound.
  service_.SetError(FakeAuthService::kGetOobConfirmationCode, 400,
                    "EMAIL_NOT_FOUND");
  EXPECT_EQ(Finish(auth_->SendPasswordResetEmail("x@b.c")).error(),
            kAuthErrorUserNotFound);
}

// At verbose level, neither the password nor the ID token may appear in any captured line, after a
// success or after a failure.
TEST_F(SignInTest, NoSecretInAnyLogLine) {
  firebase::test::LogCapture log(kLogLevelVerbose);
  service_.ScriptSignIn(FakeAuthService::kVerifyPassword, "uid-1",
                        "secret-id-token", "a@b.c");
  Finish(auth_->SignInWithEmailAndPassword("a@b.c", "hunter2-password"));
  service_.SetError(FakeAuthService::kVerifyPassword, 400, "INVALID_PASSWORD");
  Finish(auth_->SignInWithEmailAndPassword("a@b.c", "hunter2-password"));
  // Guards against an empty capture, which would let the loop below pass without checking
  // anything.
  ASSERT_FALSE(log.messages().empty());
  for (const std::string& line : log.messages()) {
    EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
    EXPECT_EQ(line.find("secret-id-token"), std::string::npos) << line;
  }
}

// Deleting the Auth while a sign-in is in flight must finish that sign-in before the delete
// returns.
TEST_F(SignInTest, DeletionWaitsForPendingOperations) {
  HttpReply slow;
  slow.body = FakeAuthService::SignInBody("uid-1", "tok-1");
  // Long enough that the reply cannot arrive before auth_.reset() below.
  slow.delay_ms = 5000;
  service_.SetReply(FakeAuthService::kVerifyPassword, slow);
  HttpReply account;
  account.body = FakeAuthService::AccountInfoBody("uid-1");
  service_.SetReply(FakeAuthService::kGetAccountInfo, account);
  std::atomic<int> completions{0};
  Future<AuthResult> future = auth_->SignInWithEmailAndPassword("a@b.c", "pw");
  // Deletion cancels the transfer rather than wait for the reply; the
  // operation still completes, as failed, before the Auth is gone.
  future.OnCompletion([&](const Future<AuthResult>& done) {
    EXPECT_EQ(done.error(), kAuthErrorNetworkRequestFailed);
    ++completions;
  });
  auth_.reset();
  // Checked right after reset returns, so the callback must already have run.
  EXPECT_EQ(completions, 1);
}

// Listeners come and go on this thread while sign-ins complete and notify
// on the worker (run under ThreadSanitizer).
TEST_F(SignInTest, ListenersChangeWhileSignInsComplete) {
  // Sign-in i answers for uid-(i % 2) with token tok-i: uid-1, uid-0, uid-1, and so on. The shared
  // counter is atomic because the handler may run off the test thread.
  service_.SetHandler(
      FakeAuthService::kVerifyPassword,
      [n = std::make_shared<std::atomic<int>>(0)](const HttpRequestRecord&) {
        int i = ++*n;
        HttpReply reply;
        reply.body = FakeAuthService::SignInBody("uid-" + std::to_string(i % 2),
                                                 "tok-" + std::to_string(i));
        return reply;
      });
  service_.SetHandler(
      FakeAuthService::kGetAccountInfo, [](const HttpRequestRecord& request) {
        HttpReply reply;
        // The token says whose account it is.
        std::string token = Member(request, "idToken");
        int i = std::stoi(token.substr(4));
        reply.body =
            FakeAuthService::AccountInfoBody("uid-" + std::to_string(i % 2));
        return reply;
      });
  constexpr int kSignIns = 20;
  std::vector<Future<AuthResult>> futures;
  for (int i = 0; i < kSignIns; ++i) {
    futures.push_back(auth_->SignInWithEmailAndPassword("a@b.c", "pw"));
  }
  // Adds and removes throwaway listeners and reads the current user until the last sign-in leaves
  // pending, racing the worker's notifications.
  while (futures.back().status() == kFutureStatusPending) {
    StateCounter state;
    TokenCounter token;
    auth_->AddAuthStateListener(&state);
    auth_->AddIdTokenListener(&token);
    User user = auth_->current_user();
    user.uid();
    auth_->RemoveAuthStateListener(&state);
    auth_->RemoveIdTokenListener(&token);
  }
  for (const auto& future : futures) {
    ASSERT_TRUE(WaitForFuture(future));
    EXPECT_EQ(future.error(), kAuthErrorNone);
  }
  // Each of the twenty sign-ins switches between uid-1 and uid-0, so each one notifies both
  // listeners exactly once.
  EXPECT_EQ(state_.calls, kSignIns);
  EXPECT_EQ(token_.calls, kSignIns);
  TokenRefresher& refresher = auth_->auth_data()->auth_impl->token_refresher;
  MutexLock lock(refresher.mutex);
  // After twenty sign-ins and sign-outs of users, the token refresher is held exactly once.
  EXPECT_EQ(refresher.ref_count, 1);
}

}  // namespace
}  // namespace auth
}  // namespace firebase
