// End-to-end runs against the real local auth emulator (the ctest fixture
// "emulator" starts one per test run); skipped when there is none.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "firebase/app/app.h"
#include "firebase/auth/auth.h"
#include "firebase/auth/auth_response.h"
#include "firebase/auth/emulator_address.h"
#include "firebase/auth/requests.h"
#include "firebase/browser/url_encoding.h"
#include "firebase/rest/transport_curl.h"
#include "firebase/util/base64.h"
#include "testing/auth_worker.h"
#include "testing/emulator_oob_codes.h"
#include "testing/future_wait.h"
#include "testing/memory_user_store.h"
#include "testing/test_apps.h"
#include "testing/test_services.h"

namespace firebase {
namespace auth {

using browser::PercentEncode;
using browser::QueryParameter;
namespace {

using firebase::test::WaitForFuture;

// Counts both kinds of notification and notes whether the latest state notification ran on a
// thread other than the one that built the recorder; the fixture builds it on the test's thread,
// so on_worker tells whether a change was reported from the worker or synchronously from the
// caller.
class Recorder : public AuthStateListener, public IdTokenListener {
 public:
  void OnAuthStateChanged(Auth*) override {
    // Overwritten on every state notification, so it describes only the most recent one; tests
    // read it right after the operation whose notification they care about.
    on_worker = std::this_thread::get_id() != main;
    ++state_calls;
  }
  void OnIdTokenChanged(Auth*) override { ++token_calls; }
  // Taken when the Recorder is constructed, that is, when the fixture is; a listener call on any
  // other thread counts as on the worker.
  std::thread::id main = std::this_thread::get_id();
  std::atomic<int> state_calls{0};
  std::atomic<int> token_calls{0};
  // Where the last state notification ran.
  std::atomic<bool> on_worker{false};
};

// An address unique to this run, so that tests never meet each other's
// accounts in the shared emulator.
std::string UniqueEmail(const char* name) {
  // Shared by every call in the process: two calls within the same clock tick still differ by the
  // counter, and separate runs against one emulator differ by the time.
  static std::atomic<int> counter{0};
  auto now = std::chrono::system_clock::now().time_since_epoch().count();
  // For UniqueEmail("reset") the result has the form "reset.<ticks>.<n>@example.com", where n is 1
  // on the first call of the run, 2 on the next, and so on.
  return std::string(name) + "." + std::to_string(now) + "." +
         std::to_string(++counter) + "@example.com";
}

// An unsigned JWT, which the emulator accepts in place of a signed one.
std::string UnsignedJwt(const std::string& claims) {
  // Both parts are URL-safe base64 of their JSON; the signature part is left empty, so the token
  // ends with a dot yet still has the three dot-separated parts of a JWT.
  std::string header, payload;
  Base64EncodeUrlSafe(R"({"alg":"none","typ":"JWT"})", &header);
  Base64EncodeUrlSafe(claims, &payload);
  return header + "." + payload + ".";
}

class AuthEmulatorTest : public ::testing::Test {
 protected:
  // Each test gets a new App and Auth pointed at the emulator and starts signed out; only then is
  // the recorder registered, so its counts begin with the call it gets at registration.
  void SetUp() override {
    std::string address = firebase::test::EmulatorAddress();
    if (address.empty()) GTEST_SKIP() << "no local auth emulator";
    address_ = address;
    // The user is kept in the private Secret Service when there is one,
    // never in the developer's own.
    if (!firebase::test::PrivateKeyringAvailable()) store_.emplace();
    // The last colon splits host from port: for "host:1234" UseEmulator gets "host" and ParsePort
    // gets "1234".
    size_t colon = address.rfind(':');
    AppOptions options = firebase::test::RequiredAppOptions();
    options.set_api_key("fake-api-key");
    options.set_project_id("demo-marrowstanza");
    // Each SetUp names its App "e2e_1", "e2e_2" and so on, so no two tests in the process create
    // an App under the same name.
    static int apps = 0;
    app_.reset(App::Create(options, "e2e_" + std::to_string(++apps)));
    auth_.reset(Auth::GetAuth(app_.get()));
    auth_->UseEmulator(address.substr(0, colon),
                       ParsePort(address.substr(colon + 1)));
    firebase::test::DrainAuthWorker(auth_.get());
    // Every test starts with nobody, whatever an earlier run stored.
    auth_->SignOut();
    // Registered after the sign-out, so that sign-out is not counted but the call at registration
    // is; that is why PasswordAccountLifecycle expects four of each kind.
    auth_->AddAuthStateListener(&recorder_);
    auth_->AddIdTokenListener(&recorder_);
  }
  // The Auth and App are destroyed here, before the members' own destructors run: recorder_ is
  // declared last and would otherwise be destroyed first while still registered as a listener of
  // the Auth.
  void TearDown() override {
    auth_.reset();
    app_.reset();
  }

  template <typename T>
  const Future<T>& Finish(const Future<T>& future) {
    EXPECT_TRUE(WaitForFuture(future, 30000));
    return future;
  }

  // Creates a password account and leaves it signed in; its uid.
  std::string CreateAccount(const std::string& email,
                            const char* password = "s3cret!!") {
    // On failure the expectation records the error, and the uid returned is that of whoever is
    // signed in at that point.
    Future<AuthResult> created =
        Finish(auth_->CreateUserWithEmailAndPassword(email.c_str(), password));
    EXPECT_EQ(created.error(), kAuthErrorNone) << created.error_message();
    return auth_->current_user().uid();
  }

  // The newest code of a kind the emulator mailed to `email`.
  firebase::test::OobCode Mailed(const std::string& email,
                                 const char* request_type) {
    // Asks the emulator at address_ for the newest out-of-band code of that request type sent to
    // that address; an empty code means none was found.
    firebase::test::OobCode code =
        firebase::test::LatestOobCode(address_, email, request_type);
    EXPECT_FALSE(code.code.empty()) << request_type << " to " << email;
    return code;
  }

  // Mails a sign-in link to `email`; the link.
  std::string SignInLink(const std::string& email) {
    // Mailed reads back the newest EMAIL_SIGNIN code for the address, so the link returned is the
    // one this call just caused to be mailed.
    ActionCodeSettings settings;
    settings.url = "https://example.com/finish";
    settings.handle_code_in_app = true;
    Future<void> sent =
        Finish(auth_->SendSignInLinkToEmail(email.c_str(), settings));
    EXPECT_EQ(sent.error(), kAuthErrorNone) << sent.error_message();
    return Mailed(email, "EMAIL_SIGNIN").link;
  }

  std::string address_;
  // Left empty unless the private keyring is missing, in which case SetUp creates an in-memory
  // user store that lives as long as the fixture.
  std::optional<firebase::test::MemoryUserStore> store_;
  std::unique_ptr<App> app_;
  std::unique_ptr<Auth> auth_;
  Recorder recorder_;
};

TEST_F(AuthEmulatorTest, PasswordAccountLifecycle) {
  const std::string email = UniqueEmail("password");
  Future<AuthResult> created =
      Finish(auth_->CreateUserWithEmailAndPassword(email.c_str(), "s3cret!!"));
  ASSERT_EQ(created.error(), kAuthErrorNone) << created.error_message();
  const std::string uid = created.result()->user.uid();
  EXPECT_FALSE(uid.empty());
  // The creation's state notification ran on the worker, not on the test's thread.
  EXPECT_TRUE(recorder_.on_worker);
  EXPECT_EQ(auth_->current_user().email(), email);
  EXPECT_FALSE(auth_->current_user().is_anonymous());

  Future<Auth::FetchProvidersResult> providers =
      Finish(auth_->FetchProvidersForEmail(email.c_str()));
  ASSERT_EQ(providers.error(), kAuthErrorNone) << providers.error_message();
  ASSERT_EQ(providers.result()->providers.size(), 1u);
  EXPECT_EQ(providers.result()->providers[0], "password");

  auth_->SignOut();  // Told on this thread.
  EXPECT_FALSE(auth_->current_user().is_valid());
  // Unlike the sign-ins, the sign-out was reported synchronously on the test's thread.
  EXPECT_FALSE(recorder_.on_worker);

  Future<AuthResult> signed_in =
      Finish(auth_->SignInWithEmailAndPassword(email.c_str(), "s3cret!!"));
  ASSERT_EQ(signed_in.error(), kAuthErrorNone) << signed_in.error_message();
  EXPECT_EQ(signed_in.result()->user.uid(), uid);

  Future<void> reset = Finish(auth_->SendPasswordResetEmail(email.c_str()));
  EXPECT_EQ(reset.error(), kAuthErrorNone) << reset.error_message();

  // The second sign-in's notification ran on the worker again; the fetch and the reset mail
  // changed no state, so they added no notification.
  EXPECT_TRUE(recorder_.on_worker);
  // Created, signed out, signed in again: three changes of each kind, plus
  // the call at registration.
  EXPECT_EQ(recorder_.state_calls, 4);
  EXPECT_EQ(recorder_.token_calls, 4);
}

TEST_F(AuthEmulatorTest, WrongPassword) {
  const std::string email = UniqueEmail("wrong");
  ASSERT_EQ(
      Finish(auth_->CreateUserWithEmailAndPassword(email.c_str(), "right-one"))
          .error(),
      kAuthErrorNone);
  auth_->SignOut();

  // What the emulator says, read without the engine's mapping.
  VerifyPasswordRequest request(*app_, "fake-api-key", email.c_str(),
                                "wrong-one");
  // Sent through a transport of its own, outside the Auth, so the raw error message and the code
  // the response maps it to can be compared with what the engine reports.
  VerifyPasswordResponse response;
  {
    // The transport is set up and torn down around this one request only.
    rest::InitTransportCurl();
    rest::TransportCurl transport;
    transport.Perform(&request, &response);
    rest::CleanupTransportCurl();
  }
  ASSERT_NE(response.application_data()->error, nullptr);
  const std::string message = response.application_data()->error->message;
  std::cout << "emulator error for a wrong password: \"" << message
            << "\" -> AuthError " << response.error_code() << "\n";
  // Records the message as a property in gtest's XML report, next to the printed line.
  RecordProperty("wrong_password_message", message);

  Future<AuthResult> future =
      Finish(auth_->SignInWithEmailAndPassword(email.c_str(), "wrong-one"));
  EXPECT_EQ(future.error(), response.error_code());
  // Either code is accepted, as the emulator's message decides which one the mapping yields; the
  // line above already ties the engine's code to the raw response.
  EXPECT_TRUE(future.error() == kAuthErrorWrongPassword ||
              future.error() == kAuthErrorInvalidCredential)
      << future.error();
  EXPECT_FALSE(auth_->current_user().is_valid());

  Future<AuthResult> unknown = Finish(auth_->SignInWithEmailAndPassword(
      UniqueEmail("nobody").c_str(), "whatever"));
  // An unknown address must fail, but which error it gets is not pinned down.
  EXPECT_NE(unknown.error(), kAuthErrorNone);
}

TEST_F(AuthEmulatorTest, AnonymousTwiceIsOneAccount) {
  Future<AuthResult> first = Finish(auth_->SignInAnonymously());
  ASSERT_EQ(first.error(), kAuthErrorNone) << first.error_message();
  EXPECT_TRUE(auth_->current_user().is_anonymous());
  const std::string uid = auth_->current_user().uid();
  // Completed at once: no request was made.
  Future<AuthResult> second = auth_->SignInAnonymously();
  // Checked without waiting: the future was already complete when it was returned.
  EXPECT_EQ(second.status(), kFutureStatusComplete);
  EXPECT_EQ(second.result()->user.uid(), uid);
  auth_->SignOut();
  EXPECT_FALSE(auth_->current_user().is_valid());
}

TEST_F(AuthEmulatorTest, CustomToken) {
  auto now = std::chrono::duration_cast<std::chrono::seconds>(
                 std::chrono::system_clock::now().time_since_epoch())
                 .count();
  // The claims of a custom token: aud, iss and sub naming the service account, uid naming the
  // account to sign in, and exp one hour after iat, both in seconds since the epoch.
  std::string token = UnsignedJwt(
      R"({"aud":"https://identitytoolkit.googleapis.com/google.identity.)"
      R"(identitytoolkit.v1.IdentityToolkit","iat":)" +
      std::to_string(now) + R"(,"exp":)" + std::to_string(now + 3600) +
      R"(,"iss":"svc@demo-marrowstanza.iam.gserviceaccount.com",)"
      R"("sub":"svc@demo-marrowstanza.iam.gserviceaccount.com",)"
      R"("uid":"custom-e2e-user"})");
  Future<AuthResult> future =
      Finish(auth_->SignInWithCustomToken(token.c_str()));
  ASSERT_EQ(future.error(), kAuthErrorNone) << future.error_message();
  // The signed-in uid is the one named in the token's claims.
  EXPECT_EQ(future.result()->user.uid(), "custom-e2e-user");
}

TEST_F(AuthEmulatorTest, GoogleCredential) {
  const std::string email = UniqueEmail("google");
  // The subject is "g-" followed by up to 20 characters that come after the 7 of "google." in the
  // address, mostly its time stamp, so each run gets a different Google account.
  std::string id_token =
      UnsignedJwt(R"({"sub":"g-)" + email.substr(7, 20) + R"(","email":")" +
                  email + R"(","email_verified":true})");
  // Only an ID token is given; the access token is null.
  Future<User> future = Finish(auth_->SignInWithCredential(
      GoogleAuthProvider::GetCredential(id_token.c_str(), nullptr)));
  ASSERT_EQ(future.error(), kAuthErrorNone) << future.error_message();
  EXPECT_EQ(future.result()->email(), email);
  bool google_linked = false;
  // Passes if any linked provider is Google; once true, the flag stays true.
  for (const auto& info : auth_->current_user().provider_data()) {
    google_linked = google_linked || info.provider_id() == kProviderIdGoogle;
  }
  EXPECT_TRUE(google_linked);
}

TEST_F(AuthEmulatorTest, ProfileEmailPasswordAndReload) {
  const std::string email = UniqueEmail("profile");
  const std::string uid = CreateAccount(email);
  User user = auth_->current_user();

  UserProfile profile;
  profile.display_name = "Ada Lovelace";
  profile.photo_url = "https://example.com/ada.png";
  Future<void> set = Finish(user.UpdateUserProfile(profile));
  ASSERT_EQ(set.error(), kAuthErrorNone) << set.error_message();
  EXPECT_EQ(user.display_name(), "Ada Lovelace");
  EXPECT_EQ(user.photo_url(), "https://example.com/ada.png");
  // Empty strings clear both fields rather than leaving them as they were.
  UserProfile clear;
  clear.display_name = "";
  clear.photo_url = "";
  ASSERT_EQ(Finish(user.UpdateUserProfile(clear)).error(), kAuthErrorNone);
  EXPECT_EQ(user.display_name(), "");
  EXPECT_EQ(user.photo_url(), "");
  // The service agrees.
  ASSERT_EQ(Finish(user.Reload()).error(), kAuthErrorNone);
  EXPECT_EQ(user.display_name(), "");
  EXPECT_EQ(user.photo_url(), "");
  EXPECT_EQ(user.uid(), uid);

  const std::string new_email = UniqueEmail("renamed");
  // The local user shows the new address only after the Reload below.
  Future<void> renamed = Finish(user.UpdateEmail(new_email.c_str()));
  ASSERT_EQ(renamed.error(), kAuthErrorNone) << renamed.error_message();
  ASSERT_EQ(Finish(user.Reload()).error(), kAuthErrorNone);
  EXPECT_EQ(user.email(), new_email);

  Future<void> password = Finish(user.UpdatePassword("n3w-s3cret"));
  ASSERT_EQ(password.error(), kAuthErrorNone) << password.error_message();
  auth_->SignOut();
  // After UpdatePassword the old password must fail, with any error.
  EXPECT_NE(
      Finish(auth_->SignInWithEmailAndPassword(new_email.c_str(), "s3cret!!"))
          .error(),
      kAuthErrorNone);
  Future<AuthResult> again = Finish(
      auth_->SignInWithEmailAndPassword(new_email.c_str(), "n3w-s3cret"));
  ASSERT_EQ(again.error(), kAuthErrorNone) << again.error_message();
  EXPECT_EQ(again.result()->user.uid(), uid);
}

TEST_F(AuthEmulatorTest, VerificationEmails) {
  CreateAccount(UniqueEmail("verify"));
  User user = auth_->current_user();
  Future<void> verify = Finish(user.SendEmailVerification());
  EXPECT_EQ(verify.error(), kAuthErrorNone) << verify.error_message();
  const std::string next = UniqueEmail("next");
  Future<void> change =
      Finish(user.SendEmailVerificationBeforeUpdatingEmail(next.c_str()));
  EXPECT_EQ(change.error(), kAuthErrorNone) << change.error_message();
  // Only mails were sent and nothing was applied, so the address is still unverified.
  EXPECT_FALSE(user.is_email_verified());
}

TEST_F(AuthEmulatorTest, LinkAPasswordToAnAnonymousUserAndUnlinkIt) {
  ASSERT_EQ(Finish(auth_->SignInAnonymously()).error(), kAuthErrorNone);
  User user = auth_->current_user();
  const std::string uid = user.uid();
  ASSERT_TRUE(user.is_anonymous());

  const std::string email = UniqueEmail("linked");
  Future<AuthResult> linked = Finish(user.LinkWithCredential(
      EmailAuthProvider::GetCredential(email.c_str(), "l1nked!!")));
  ASSERT_EQ(linked.error(), kAuthErrorNone) << linked.error_message();
  EXPECT_EQ(user.uid(), uid);
  EXPECT_FALSE(user.is_anonymous());
  EXPECT_EQ(user.email(), email);
  // Linking the password credential keeps the uid and leaves exactly one provider, "password".
  ASSERT_EQ(user.provider_data().size(), 1u);
  EXPECT_EQ(user.provider_data()[0].provider_id(), "password");
  // Linked twice: refused before any request.
  EXPECT_EQ(user.LinkWithCredential(
                    EmailAuthProvider::GetCredential(email.c_str(), "x"))
                .error(),
            kAuthErrorProviderAlreadyLinked);

  Future<AuthResult> unlinked = Finish(user.Unlink("password"));
  ASSERT_EQ(unlinked.error(), kAuthErrorNone) << unlinked.error_message();
  // Unlinking the only provider empties the list but keeps the account and its uid.
  EXPECT_TRUE(user.provider_data().empty());
  EXPECT_EQ(unlinked.result()->user.uid(), uid);
}

TEST_F(AuthEmulatorTest, Reauthenticate) {
  const std::string other = UniqueEmail("other");
  // Created first, so that the second CreateAccount below leaves the account of email signed in.
  CreateAccount(other, "0ther!!!");
  const std::string email = UniqueEmail("reauth");
  const std::string uid = CreateAccount(email);
  User user = auth_->current_user();

  Future<AuthResult> same = Finish(user.ReauthenticateAndRetrieveData(
      EmailAuthProvider::GetCredential(email.c_str(), "s3cret!!")));
  ASSERT_EQ(same.error(), kAuthErrorNone) << same.error_message();
  EXPECT_EQ(same.result()->user.uid(), uid);

  Future<void> wrong = Finish(user.Reauthenticate(
      EmailAuthProvider::GetCredential(other.c_str(), "0ther!!!")));
  // The credentials of another account are refused with a mismatch, and the signed-in user stays
  // the same.
  EXPECT_EQ(wrong.error(), kAuthErrorUserMismatch);
  EXPECT_EQ(auth_->current_user().uid(), uid);
}

TEST_F(AuthEmulatorTest, ForcedFreshTokenThenDelete) {
  const std::string email = UniqueEmail("token");
  CreateAccount(email);
  User user = auth_->current_user();
  Future<std::string> first = Finish(user.GetToken(false));
  ASSERT_EQ(first.error(), kAuthErrorNone);
  // The emulator's tokens carry the issue time in seconds.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  // The count is taken after the sleep, so only the forced refresh below can raise it.
  const int token_calls = recorder_.token_calls;
  Future<std::string> fresh = Finish(user.GetToken(true));
  ASSERT_EQ(fresh.error(), kAuthErrorNone) << fresh.error_message();
  EXPECT_FALSE(fresh.result()->empty());
  EXPECT_NE(*fresh.result(), *first.result());
  // A forced refresh yields a different token and exactly one token notification.
  EXPECT_EQ(recorder_.token_calls, token_calls + 1);
  // The renewed token is one the service takes.
  EXPECT_EQ(Finish(user.Reload()).error(), kAuthErrorNone);

  Future<void> deleted = Finish(user.Delete());
  ASSERT_EQ(deleted.error(), kAuthErrorNone) << deleted.error_message();
  EXPECT_FALSE(auth_->current_user().is_valid());
  // Once deleted, the account is gone: signing in with its password reports UserNotFound.
  EXPECT_EQ(Finish(auth_->SignInWithEmailAndPassword(email.c_str(), "s3cret!!"))
                .error(),
            kAuthErrorUserNotFound);
}

TEST_F(AuthEmulatorTest, PasswordResetWithTheMailedCode) {
  const std::string email = UniqueEmail("reset");
  const std::string uid = CreateAccount(email, "0ld-s3cret");
  // Signed out first, so the reset flow below runs with no current user.
  auth_->SignOut();

  ActionCodeSettings settings;
  settings.url = "https://example.com/after-reset";
  Future<void> sent =
      Finish(auth_->SendPasswordResetEmail(email.c_str(), &settings));
  ASSERT_EQ(sent.error(), kAuthErrorNone) << sent.error_message();
  // The reset mail is read back from the emulator, both its code and its link.
  const firebase::test::OobCode mailed = Mailed(email, "PASSWORD_RESET");
  // The settings were sent: the link leads on to the continue URL.
  EXPECT_EQ(QueryParameter(mailed.link, "continueUrl"),
            "https://example.com/after-reset");

  Future<std::string> verified =
      Finish(auth_->VerifyPasswordResetCode(mailed.code.c_str()));
  ASSERT_EQ(verified.error(), kAuthErrorNone) << verified.error_message();
  // Verifying the code gives the address it was mailed for.
  EXPECT_EQ(*verified.result(), email);
  Future<void> confirmed =
      Finish(auth_->ConfirmPasswordReset(mailed.code.c_str(), "n3w-s3cret"));
  ASSERT_EQ(confirmed.error(), kAuthErrorNone) << confirmed.error_message();

  Future<AuthResult> old_password =
      Finish(auth_->SignInWithEmailAndPassword(email.c_str(), "0ld-s3cret"));
  // The same two accepted codes as in WrongPassword.
  EXPECT_TRUE(old_password.error() == kAuthErrorWrongPassword ||
              old_password.error() == kAuthErrorInvalidCredential)
      << old_password.error();
  Future<AuthResult> signed_in =
      Finish(auth_->SignInWithEmailAndPassword(email.c_str(), "n3w-s3cret"));
  ASSERT_EQ(signed_in.error(), kAuthErrorNone) << signed_in.error_message();
  EXPECT_EQ(signed_in.result()->user.uid(), uid);

  // The code is used up.
  EXPECT_EQ(Finish(auth_->ConfirmPasswordReset(mailed.code.c_str(), "an0ther!"))
                .error(),
            kAuthErrorInvalidActionCode);
  // A used code also fails verification, not only confirmation.
  EXPECT_EQ(Finish(auth_->VerifyPasswordResetCode(mailed.code.c_str())).error(),
            kAuthErrorInvalidActionCode);
  // A code the emulator never issued gets the same error.
  EXPECT_EQ(
      Finish(auth_->ConfirmPasswordReset("no-such-code", "an0ther!")).error(),
      kAuthErrorInvalidActionCode);
}

TEST_F(AuthEmulatorTest, VerificationAppliedShowsAfterReload) {
  CreateAccount(UniqueEmail("verified"));
  User user = auth_->current_user();
  ASSERT_EQ(Finish(user.SendEmailVerification()).error(), kAuthErrorNone);
  const firebase::test::OobCode mailed = Mailed(user.email(), "VERIFY_EMAIL");
  // Not a password-reset code: refused, and still usable.
  EXPECT_EQ(Finish(auth_->VerifyPasswordResetCode(mailed.code.c_str())).error(),
            kAuthErrorInvalidActionCode);

  Future<void> applied = Finish(auth_->ApplyActionCode(mailed.code.c_str()));
  ASSERT_EQ(applied.error(), kAuthErrorNone) << applied.error_message();
  EXPECT_FALSE(user.is_email_verified());  // Until the user is read again.
  ASSERT_EQ(Finish(user.Reload()).error(), kAuthErrorNone);
  EXPECT_TRUE(user.is_email_verified());
  // The code works once: a second application is refused.
  EXPECT_EQ(Finish(auth_->ApplyActionCode(mailed.code.c_str())).error(),
            kAuthErrorInvalidActionCode);
}

TEST_F(AuthEmulatorTest, ChangeOfAddressAppliedShowsAfterReload) {
  const std::string old_email = UniqueEmail("before");
  const std::string uid = CreateAccount(old_email);
  User user = auth_->current_user();
  const std::string new_email = UniqueEmail("after");
  ActionCodeSettings settings;
  settings.url = "https://example.com/changed";
  ASSERT_EQ(Finish(user.SendEmailVerificationBeforeUpdatingEmail(
                       new_email.c_str(), &settings))
                .error(),
            kAuthErrorNone);
  // The code goes to the old address and names the new one.
  const firebase::test::OobCode mailed =
      Mailed(old_email, "VERIFY_AND_CHANGE_EMAIL");
  EXPECT_EQ(mailed.new_email, new_email);
  EXPECT_EQ(QueryParameter(mailed.link, "continueUrl"),
            "https://example.com/changed");

  ASSERT_EQ(Finish(auth_->ApplyActionCode(mailed.code.c_str())).error(),
            kAuthErrorNone);
  // Applying the code changes the account on the service only; the local user still shows the old
  // address until Reload.
  EXPECT_EQ(user.email(), old_email);
  ASSERT_EQ(Finish(user.Reload()).error(), kAuthErrorNone);
  EXPECT_EQ(user.email(), new_email);
  // After the change the new address counts as verified, and the uid is unchanged.
  EXPECT_TRUE(user.is_email_verified());
  EXPECT_EQ(user.uid(), uid);
}

// One code of every kind the emulator mails, each asked about: what it is
// for and which addresses it names.
TEST_F(AuthEmulatorTest, CheckActionCodeOfEveryKind) {
  const std::string email = UniqueEmail("check");
  CreateAccount(email);
  User user = auth_->current_user();
  const std::string changed = UniqueEmail("changed");
  const std::string renamed = UniqueEmail("renamed");
  const std::string link_email = UniqueEmail("link");
  ASSERT_EQ(Finish(auth_->SendPasswordResetEmail(email.c_str())).error(),
            kAuthErrorNone);
  ASSERT_EQ(Finish(user.SendEmailVerification()).error(), kAuthErrorNone);
  ASSERT_EQ(
      Finish(user.SendEmailVerificationBeforeUpdatingEmail(changed.c_str()))
          .error(),
      kAuthErrorNone);
  // Only the mail is needed here: the link goes unused, and its code is read back below.
  SignInLink(link_email);
  // Changing the address mails the old one a code that takes it back.
  ASSERT_EQ(Finish(user.UpdateEmail(renamed.c_str())).error(), kAuthErrorNone);

  // For each request type: who received it and what CheckActionCode must report, namely the
  // operation, the address it names and, for a change of address, the address before.
  const struct {
    const char* request_type;
    std::string mailed_to;
    ActionCodeOperation operation;
    std::string email;
    std::string previous_email;
  } cases[] = {
      {"PASSWORD_RESET", email, kActionCodeOperationPasswordReset, email, ""},
      {"VERIFY_EMAIL", email, kActionCodeOperationVerifyEmail, email, ""},
      {"VERIFY_AND_CHANGE_EMAIL", email,
       kActionCodeOperationVerifyAndChangeEmail, changed, email},
      // The emulator names no address for a sign-in code.
      {"EMAIL_SIGNIN", link_email, kActionCodeOperationEmailSignIn, "", ""},
      {"RECOVER_EMAIL", email, kActionCodeOperationRecoverEmail, email, ""},
  };
  // Each lookup takes the newest code of that type sent to that address, so the codes mailed above
  // are the ones checked.
  for (const auto& c : cases) {
    const firebase::test::OobCode mailed = Mailed(c.mailed_to, c.request_type);
    Future<ActionCodeInfo> checked =
        Finish(auth_->CheckActionCode(mailed.code.c_str()));
    ASSERT_EQ(checked.error(), kAuthErrorNone)
        << c.request_type << ": " << checked.error_message();
    EXPECT_EQ(checked.result()->operation, c.operation) << c.request_type;
    EXPECT_EQ(checked.result()->email, c.email) << c.request_type;
    EXPECT_EQ(checked.result()->previous_email, c.previous_email)
        << c.request_type;
  }
  // A code the emulator never issued is refused.
  EXPECT_EQ(Finish(auth_->CheckActionCode("no-such-code")).error(),
            kAuthErrorInvalidActionCode);
}

TEST_F(AuthEmulatorTest, EmailLinkSignIns) {
  const std::string email = UniqueEmail("linked");
  // A new account, told as new.
  Future<AuthResult> created = Finish(
      auth_->SignInWithEmailLink(email.c_str(), SignInLink(email).c_str()));
  // The first use of a link for a new address creates the account and reports it as new and
  // verified.
  ASSERT_EQ(created.error(), kAuthErrorNone) << created.error_message();
  EXPECT_TRUE(created.result()->additional_user_info.is_new_user);
  const std::string uid = created.result()->user.uid();
  EXPECT_EQ(auth_->current_user().email(), email);
  EXPECT_TRUE(auth_->current_user().is_email_verified());
  EXPECT_FALSE(auth_->current_user().is_anonymous());
  auth_->SignOut();

  // The same account again, through links wrapped once and twice.
  auto wrapped_once = [](const std::string& link) {
    // The link is percent-encoded into the link parameter of another URL; wrapped_twice
    // percent-encodes that whole URL again into deep_link_id, so the code sits two levels deep.
    return "https://example.page.link/?link=" + PercentEncode(link) +
           "&apn=com.example";
  };
  auto wrapped_twice = [&](const std::string& link) {
    return "com.example.app://google/link/?deep_link_id=" +
           PercentEncode(wrapped_once(link));
  };
  // Each form gets a fresh link, since a code works only once, as the last check shows.
  for (const std::string& link :
       {SignInLink(email), wrapped_once(SignInLink(email)),
        wrapped_twice(SignInLink(email))}) {
    Future<AuthResult> again =
        Finish(auth_->SignInWithEmailLink(email.c_str(), link.c_str()));
    ASSERT_EQ(again.error(), kAuthErrorNone) << link;
    EXPECT_FALSE(again.result()->additional_user_info.is_new_user);
    EXPECT_EQ(again.result()->user.uid(), uid);
  }

  // Refused: a link without a code (before any request), a code mailed
  // to another address, a code used up.
  const std::string link = SignInLink(email);
  EXPECT_EQ(Finish(auth_->SignInWithEmailLink(email.c_str(),
                                              "https://example.com/finish"))
                .error(),
            kAuthErrorInvalidActionCode);
  const std::string other = UniqueEmail("other");
  // A code used with an address other than the one it was mailed to is refused with InvalidEmail.
  EXPECT_EQ(
      Finish(auth_->SignInWithEmailLink(other.c_str(), link.c_str())).error(),
      kAuthErrorInvalidEmail);
  // The refused attempt above did not use the code up: with the right address it still signs in.
  ASSERT_EQ(
      Finish(auth_->SignInWithEmailLink(email.c_str(), link.c_str())).error(),
      kAuthErrorNone);
  // The second use of the same code is refused.
  EXPECT_EQ(
      Finish(auth_->SignInWithEmailLink(email.c_str(), link.c_str())).error(),
      kAuthErrorInvalidActionCode);
}

TEST_F(AuthEmulatorTest, EmailLinkCredentials) {
  // Linked to an anonymous user, who keeps the uid and gets the address.
  ASSERT_EQ(Finish(auth_->SignInAnonymously()).error(), kAuthErrorNone);
  User user = auth_->current_user();
  const std::string uid = user.uid();
  const std::string email = UniqueEmail("anonymous");
  const std::string link = SignInLink(email);
  // The link credential adds a password provider to the anonymous user instead of creating another
  // account.
  Future<AuthResult> linked = Finish(user.LinkWithCredential(
      EmailAuthProvider::GetCredentialWithLink(email.c_str(), link.c_str())));
  ASSERT_EQ(linked.error(), kAuthErrorNone) << linked.error_message();
  EXPECT_EQ(user.uid(), uid);
  EXPECT_EQ(user.email(), email);
  EXPECT_FALSE(user.is_anonymous());
  ASSERT_EQ(user.provider_data().size(), 1u);
  EXPECT_EQ(user.provider_data()[0].provider_id(), "password");

  // Re-authenticated with a fresh link; a link of another account is a
  // mismatch and changes nothing.
  Future<void> again =
      Finish(user.Reauthenticate(EmailAuthProvider::GetCredentialWithLink(
          email.c_str(), SignInLink(email).c_str())));
  EXPECT_EQ(again.error(), kAuthErrorNone) << again.error_message();
  const std::string other = UniqueEmail("someone");
  CreateAccount(other);  // Signs the other in; back to the first:
  // Signing in with a link credential for the first address returns to the first account, whose
  // uid is checked at the end.
  ASSERT_EQ(Finish(auth_->SignInWithCredential(
                       EmailAuthProvider::GetCredentialWithLink(
                           email.c_str(), SignInLink(email).c_str())))
                .error(),
            kAuthErrorNone);
  // A link credential of the other account, used to re-authenticate the first, is refused.
  Future<void> mismatch = Finish(auth_->current_user().Reauthenticate(
      EmailAuthProvider::GetCredentialWithLink(other.c_str(),
                                               SignInLink(other).c_str())));
  EXPECT_EQ(mismatch.error(), kAuthErrorUserMismatch);
  EXPECT_EQ(auth_->current_user().uid(), uid);
}

}  // namespace
}  // namespace auth
}  // namespace firebase
