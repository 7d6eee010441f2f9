// End-to-end runs against the real local auth emulator (the ctest fixture
// "emulator" starts one per test run); skipped when there is none.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "firebase/app/app.h"
#include "firebase/auth/auth.h"
#include "firebase/auth/auth_response.h"
#include "firebase/auth/emulator_address.h"
#include "firebase/auth/requests.h"
#include "firebase/rest/transport_curl.h"
#include "firebase/util/base64.h"
#include "testing/auth_worker.h"
#include "testing/future_wait.h"
#include "testing/test_apps.h"
#include "testing/test_services.h"

namespace firebase {
namespace auth {
namespace {

using firebase::testing::WaitForFuture;

class Recorder : public AuthStateListener, public IdTokenListener {
 public:
  void OnAuthStateChanged(Auth*) override {
    on_worker = std::this_thread::get_id() != main;
    ++state_calls;
  }
  void OnIdTokenChanged(Auth*) override { ++token_calls; }
  std::thread::id main = std::this_thread::get_id();
  std::atomic<int> state_calls{0};
  std::atomic<int> token_calls{0};
  // Where the last state notification ran.
  std::atomic<bool> on_worker{false};
};

// An address unique to this run, so that tests never meet each other's
// accounts in the shared emulator.
std::string UniqueEmail(const char* name) {
  static std::atomic<int> counter{0};
  auto now = std::chrono::system_clock::now().time_since_epoch().count();
  return std::string(name) + "." + std::to_string(now) + "." +
         std::to_string(++counter) + "@example.com";
}

// An unsigned JWT, which the emulator accepts in place of a signed one.
std::string UnsignedJwt(const std::string& claims) {
  std::string header, payload;
  Base64EncodeUrlSafe(R"({"alg":"none","typ":"JWT"})", &header);
  Base64EncodeUrlSafe(claims, &payload);
  return header + "." + payload + ".";
}

class AuthEmulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string address = firebase::testing::EmulatorAddress();
    if (address.empty()) GTEST_SKIP() << "no local auth emulator";
    size_t colon = address.rfind(':');
    AppOptions options = firebase::testing::RequiredAppOptions();
    options.set_api_key("fake-api-key");
    options.set_project_id("demo-marrowstanza");
    static int apps = 0;
    app_.reset(App::Create(options, "e2e_" + std::to_string(++apps)));
    auth_.reset(Auth::GetAuth(app_.get()));
    auth_->UseEmulator(address.substr(0, colon),
                       ParsePort(address.substr(colon + 1)));
    firebase::testing::DrainAuthWorker(auth_.get());
    auth_->AddAuthStateListener(&recorder_);
    auth_->AddIdTokenListener(&recorder_);
  }
  void TearDown() override {
    auth_.reset();
    app_.reset();
  }

  template <typename T>
  const Future<T>& Finish(const Future<T>& future) {
    EXPECT_TRUE(WaitForFuture(future, 30000));
    return future;
  }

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
  EXPECT_FALSE(recorder_.on_worker);

  Future<AuthResult> signed_in =
      Finish(auth_->SignInWithEmailAndPassword(email.c_str(), "s3cret!!"));
  ASSERT_EQ(signed_in.error(), kAuthErrorNone) << signed_in.error_message();
  EXPECT_EQ(signed_in.result()->user.uid(), uid);

  Future<void> reset = Finish(auth_->SendPasswordResetEmail(email.c_str()));
  EXPECT_EQ(reset.error(), kAuthErrorNone) << reset.error_message();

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
  VerifyPasswordResponse response;
  {
    rest::InitTransportCurl();
    rest::TransportCurl transport;
    transport.Perform(&request, &response);
    rest::CleanupTransportCurl();
  }
  ASSERT_NE(response.application_data()->error, nullptr);
  const std::string message = response.application_data()->error->message;
  std::cout << "emulator error for a wrong password: \"" << message
            << "\" -> AuthError " << response.error_code() << "\n";
  RecordProperty("wrong_password_message", message);

  Future<AuthResult> future =
      Finish(auth_->SignInWithEmailAndPassword(email.c_str(), "wrong-one"));
  EXPECT_EQ(future.error(), response.error_code());
  EXPECT_TRUE(future.error() == kAuthErrorWrongPassword ||
              future.error() == kAuthErrorInvalidCredential)
      << future.error();
  EXPECT_FALSE(auth_->current_user().is_valid());

  Future<AuthResult> unknown = Finish(auth_->SignInWithEmailAndPassword(
      UniqueEmail("nobody").c_str(), "whatever"));
  EXPECT_NE(unknown.error(), kAuthErrorNone);
}

TEST_F(AuthEmulatorTest, AnonymousTwiceIsOneAccount) {
  Future<AuthResult> first = Finish(auth_->SignInAnonymously());
  ASSERT_EQ(first.error(), kAuthErrorNone) << first.error_message();
  EXPECT_TRUE(auth_->current_user().is_anonymous());
  const std::string uid = auth_->current_user().uid();
  // Completed at once: no request was made.
  Future<AuthResult> second = auth_->SignInAnonymously();
  EXPECT_EQ(second.status(), kFutureStatusComplete);
  EXPECT_EQ(second.result()->user.uid(), uid);
  auth_->SignOut();
  EXPECT_FALSE(auth_->current_user().is_valid());
}

TEST_F(AuthEmulatorTest, CustomToken) {
  auto now = std::chrono::duration_cast<std::chrono::seconds>(
                 std::chrono::system_clock::now().time_since_epoch())
                 .count();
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
  EXPECT_EQ(future.result()->user.uid(), "custom-e2e-user");
}

TEST_F(AuthEmulatorTest, GoogleCredential) {
  const std::string email = UniqueEmail("google");
  std::string id_token =
      UnsignedJwt(R"({"sub":"g-)" + email.substr(7, 20) + R"(","email":")" +
                  email + R"(","email_verified":true})");
  Future<User> future = Finish(auth_->SignInWithCredential(
      GoogleAuthProvider::GetCredential(id_token.c_str(), nullptr)));
  ASSERT_EQ(future.error(), kAuthErrorNone) << future.error_message();
  EXPECT_EQ(future.result()->email(), email);
  bool google_linked = false;
  for (const auto& info : auth_->current_user().provider_data()) {
    google_linked = google_linked || info.provider_id() == kProviderIdGoogle;
  }
  EXPECT_TRUE(google_linked);
}

}  // namespace
}  // namespace auth
}  // namespace firebase
