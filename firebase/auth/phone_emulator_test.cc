// Phone sign-in against the real local auth emulator, which sends no SMS
// but lists every code it "sent"; skipped without one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "firebase/app/app.h"
#include "firebase/auth/auth.h"
#include "firebase/auth/emulator_address.h"
#include "firebase/base/mutex.h"
#include "firebase/base/semaphore.h"
#include "testing/auth_worker.h"
#include "testing/emulator_oob_codes.h"
#include "testing/future_wait.h"
#include "testing/memory_user_store.h"
#include "testing/test_apps.h"
#include "testing/test_services.h"

namespace firebase {
namespace auth {
namespace {

using firebase::test::UniquePhoneNumber;
using firebase::test::WaitForFuture;

// The end of one verification: its ID (once the code is sent) and how it
// ended.
class Verification : public PhoneVerificationListener {
 public:
  // The ID is stored before sent_ is posted, so a waiter woken by the post reads it under the
  // mutex.
  void OnCodeSent(const std::string& verification_id) override {
    {
      MutexLock lock(mutex_);
      id_ = verification_id;
    }
    sent_.Post();
  }
  void OnVerificationCompleted(const Credential& credential,
                               const std::string& sms_code) override {
    End("completed " + sms_code, credential);
  }
  void OnVerificationFailed(AuthError error,
                            const std::string& message) override {
    End("failed " + std::to_string(error) + ": " + message, Credential());
  }
  void OnCodeAutoRetrievalTimeOut(const std::string&) override {
    End("timeout", Credential());
  }

  // The verification ID once the code is sent; empty when it is not
  // within a minute (a hang guard).
  std::string WaitForCode() {
    // After taking the post it posts again, leaving the semaphore signalled so every later call
    // returns at once; the test that waits for the end first and then for the code depends on
    // this.
    if (!sent_.TimedWait(60000)) return "";
    sent_.Post();
    MutexLock lock(mutex_);
    return id_;
  }
  std::string WaitForEnd() {
    // Re-posts for the same reason as WaitForCode; "(no end)" marks a hang rather than an end.
    if (!ended_.TimedWait(60000)) return "(no end)";
    ended_.Post();
    MutexLock lock(mutex_);
    return end_;
  }
  Credential credential() {
    MutexLock lock(mutex_);
    return credential_;
  }

 private:
  // Each end overwrites the previous text and credential and posts again, so if two ends arrive,
  // later reads see the last one.
  void End(const std::string& end, const Credential& credential) {
    {
      MutexLock lock(mutex_);
      end_ = end;
      credential_ = credential;
    }
    ended_.Post();
  }

  Mutex mutex_;
  std::string id_ GUARDED_BY(mutex_);
  std::string end_ GUARDED_BY(mutex_);
  Credential credential_ GUARDED_BY(mutex_);
  Semaphore sent_;
  Semaphore ended_;
};

class PhoneEmulatorTest : public ::testing::Test {
 protected:
  // Tests are skipped when no emulator address is set; a MemoryUserStore is created only when no
  // private keyring is available.
  void SetUp() override {
    address_ = firebase::test::EmulatorAddress();
    if (address_.empty()) GTEST_SKIP() << "no local auth emulator";
    if (!firebase::test::PrivateKeyringAvailable()) store_.emplace();
    AppOptions options = firebase::test::RequiredAppOptions();
    options.set_api_key("fake-api-key");
    options.set_project_id("demo-marrowstanza");
    // The static counter gives each SetUp's App a new name, e.g. "phone_e2e_1", then
    // "phone_e2e_2".
    static int apps = 0;
    app_.reset(App::Create(options, "phone_e2e_" + std::to_string(++apps)));
    auth_.reset(Auth::GetAuth(app_.get()));
    const size_t colon = address_.rfind(':');
    auth_->UseEmulator(address_.substr(0, colon),
                       ParsePort(address_.substr(colon + 1)));
    // Lets the Auth worker finish its queued work first, so the SignOut that follows is not undone
    // by that work and each test starts signed out.
    firebase::test::DrainAuthWorker(auth_.get());
    auth_->SignOut();
  }
  void TearDown() override {
    // The Auth is reset before the App it was obtained from.
    auth_.reset();
    app_.reset();
  }

  template <typename T>
  const Future<T>& Finish(const Future<T>& future) {
    EXPECT_TRUE(WaitForFuture(future, 30000));
    return future;
  }

  std::shared_ptr<Verification> Verify(const std::string& number,
                                       int64_t timeout_ms = 600000) {
    auto verification = std::make_shared<Verification>();
    PhoneVerificationOptions options;
    options.phone_number = number;
    options.timeout_ms = timeout_ms;
    // The ID kept here is what CancelPhoneVerification needs; each Verify overwrites it.
    last_id_ = auth_->VerifyPhoneNumber(options, verification);
    return verification;
  }
  // A credential for `number`: verified, with the code the emulator sent.
  Credential Verified(const std::string& number) {
    auto verification = Verify(number);
    std::string id = verification->WaitForCode();
    // When no code was sent, the verification's end text is printed to show why.
    EXPECT_FALSE(id.empty()) << verification->WaitForEnd();
    // The emulator lists every code it sent; a six-digit code is expected.
    std::string code = firebase::test::EmulatorVerificationCode(address_, id);
    EXPECT_EQ(code.size(), 6u);
    // Cancels once the code is known, so the verification's thread ends instead of waiting out its
    // ten-minute limit.
    auth_->CancelPhoneVerification(last_id_);
    return PhoneAuthProvider::GetCredential(id.c_str(), code.c_str());
  }

  std::string address_;
  std::optional<firebase::test::MemoryUserStore> store_;
  std::unique_ptr<App> app_;
  std::unique_ptr<Auth> auth_;
  uint64_t last_id_ = 0;
};

TEST_F(PhoneEmulatorTest, NewUserThenReturningUser) {
  const std::string number = UniquePhoneNumber();
  Future<AuthResult> first =
      Finish(auth_->SignInAndRetrieveDataWithCredential(Verified(number)));
  ASSERT_EQ(first.error(), kAuthErrorNone) << first.error_message();
  const std::string uid = first.result()->user.uid();
  // The first sign-in with a new number creates the user; the second, after SignOut, must return
  // the same uid with is_new_user false.
  EXPECT_TRUE(first.result()->additional_user_info.is_new_user);
  EXPECT_EQ(first.result()->additional_user_info.provider_id, "phone");
  User user = auth_->current_user();
  EXPECT_EQ(user.phone_number(), number);
  std::vector<UserInfoInterfaceImpl> providers = user.provider_data();
  ASSERT_EQ(providers.size(), 1u);
  EXPECT_EQ(providers[0].provider_id(), "phone");
  EXPECT_EQ(providers[0].phone_number(), number);

  auth_->SignOut();
  Future<AuthResult> again =
      Finish(auth_->SignInAndRetrieveDataWithCredential(Verified(number)));
  ASSERT_EQ(again.error(), kAuthErrorNone) << again.error_message();
  EXPECT_EQ(again.result()->user.uid(), uid);
  EXPECT_FALSE(again.result()->additional_user_info.is_new_user);
}

TEST_F(PhoneEmulatorTest, LinkUpdateAndReauthenticate) {
  // Makes the email unique by reusing a unique number without its first character.
  const std::string email =
      "phone." + UniquePhoneNumber().substr(1) + "@example.com";
  ASSERT_EQ(
      Finish(auth_->CreateUserWithEmailAndPassword(email.c_str(), "s3cret!!"))
          .error(),
      kAuthErrorNone);
  User user = auth_->current_user();
  const std::string uid = user.uid();

  const std::string first_number = UniquePhoneNumber();
  Future<AuthResult> linked =
      Finish(user.LinkWithCredential(Verified(first_number)));
  ASSERT_EQ(linked.error(), kAuthErrorNone) << linked.error_message();
  EXPECT_EQ(linked.result()->user.uid(), uid);
  EXPECT_EQ(user.phone_number(), first_number);
  std::vector<std::string> providers;
  for (const auto& info : user.provider_data()) {
    providers.push_back(info.provider_id());
  }
  EXPECT_THAT(providers, ::testing::UnorderedElementsAre("password", "phone"));

  const std::string second_number = UniquePhoneNumber();
  Future<User> updated =
      Finish(user.UpdatePhoneNumberCredential(Verified(second_number)));
  ASSERT_EQ(updated.error(), kAuthErrorNone) << updated.error_message();
  EXPECT_EQ(user.phone_number(), second_number);

  // The own number re-authenticates; another account's does not.
  EXPECT_EQ(Finish(user.Reauthenticate(Verified(second_number))).error(),
            kAuthErrorNone);
  // A fresh number verifies a different account, so reauthentication fails with a user mismatch
  // and the current user stays the same.
  EXPECT_EQ(Finish(user.Reauthenticate(Verified(UniquePhoneNumber()))).error(),
            kAuthErrorUserMismatch);
  EXPECT_EQ(auth_->current_user().uid(), uid);
}

TEST_F(PhoneEmulatorTest, WrongCodeUnknownVerificationAndInvalidNumber) {
  const std::string number = UniquePhoneNumber();
  auto verification = Verify(number);
  const std::string id = verification->WaitForCode();
  ASSERT_FALSE(id.empty());
  const std::string code =
      firebase::test::EmulatorVerificationCode(address_, id);
  // Picks a code that surely differs from the real one: "111111" if the real code is "000000",
  // else "000000".
  const std::string wrong = code == "000000" ? "111111" : "000000";
  EXPECT_EQ(Finish(auth_->SignInWithCredential(PhoneAuthProvider::GetCredential(
                       id.c_str(), wrong.c_str())))
                .error(),
            kAuthErrorInvalidVerificationCode);
  EXPECT_EQ(Finish(auth_->SignInWithCredential(PhoneAuthProvider::GetCredential(
                       "not-a-verification", code.c_str())))
                .error(),
            kAuthErrorInvalidVerificationId);
  // A wrong code leaves the verification usable.
  EXPECT_EQ(Finish(auth_->SignInWithCredential(PhoneAuthProvider::GetCredential(
                       id.c_str(), code.c_str())))
                .error(),
            kAuthErrorNone);

  // A number without a country code fails before any code is sent, so the end text begins with
  // "failed " and the invalid-number error.
  EXPECT_THAT(Verify("5550100")->WaitForEnd(),
              ::testing::StartsWith(
                  "failed " + std::to_string(kAuthErrorInvalidPhoneNumber)));
}

TEST_F(PhoneEmulatorTest, TimeoutTestingCodeTwoAtOnceAndTheirEnds) {
  // With a 100 ms limit the code is still sent and then the timeout ends the verification;
  // WaitForCode afterwards still sees the ID.
  auto timed = Verify(UniquePhoneNumber(), /*timeout_ms=*/100);
  EXPECT_EQ(timed->WaitForEnd(), "timeout");
  EXPECT_FALSE(timed->WaitForCode().empty());

  // The settings' number completes with their code (which the emulator,
  // having no fictional numbers, does not take).
  const std::string test_number = UniquePhoneNumber();
  AuthSettings settings;
  settings.phone_number = test_number;
  settings.sms_code = "123456";
  // Because the settings name this number and code, the verification completes with "123456" right
  // after the code is sent instead of waiting for the timeout.
  auth_->set_settings(settings);
  auto completed = Verify(test_number);
  EXPECT_EQ(completed->WaitForEnd(), "completed 123456");
  auto* phone =
      dynamic_cast<const PhoneAuthCredential*>(completed->credential().impl());
  ASSERT_NE(phone, nullptr);
  // The credential from the completion carries the same verification ID that OnCodeSent reported.
  EXPECT_EQ(phone->verification_id(), completed->WaitForCode());
  EXPECT_EQ(
      Finish(auth_->SignInWithCredential(completed->credential())).error(),
      kAuthErrorInvalidVerificationCode);

  // Two at once, each with a session of its own; one cancelled, the other
  // ended by the Auth's deletion.
  auto first = Verify(UniquePhoneNumber());
  // Saved before the second Verify overwrites last_id_.
  const uint64_t first_id = last_id_;
  auto second = Verify(UniquePhoneNumber());
  const std::string first_session = first->WaitForCode();
  const std::string second_session = second->WaitForCode();
  ASSERT_FALSE(first_session.empty());
  EXPECT_NE(first_session, second_session);
  // Cancelling only the first must end it with kAuthErrorCancelled while the second keeps waiting.
  auth_->CancelPhoneVerification(first_id);
  EXPECT_THAT(
      first->WaitForEnd(),
      ::testing::StartsWith("failed " + std::to_string(kAuthErrorCancelled)));
  // Deleting the Auth ends the verification still running, whose failure message names the
  // deletion.
  auth_.reset();
  EXPECT_THAT(second->WaitForEnd(),
              ::testing::HasSubstr("the Auth was deleted"));
}

}  // namespace
}  // namespace auth
}  // namespace firebase
