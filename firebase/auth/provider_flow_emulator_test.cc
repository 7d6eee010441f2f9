// Sign-in through a real browser, end to end: headless Chromium (or the
// stand-in where there is none) follows the fake provider's redirects to
// the loopback listener, and the local auth emulator proves the ID token.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "firebase/app/app.h"
#include "firebase/auth/auth.h"
#include "firebase/auth/emulator_address.h"
#include "testing/auth_worker.h"
#include "testing/config_dir.h"
#include "testing/fake_oauth_provider.h"
#include "testing/future_wait.h"
#include "testing/memory_user_store.h"
#include "testing/provider_sign_in.h"
#include "testing/temp_dir.h"
#include "testing/test_apps.h"
#include "testing/test_services.h"

namespace firebase {
namespace auth {
namespace {

using firebase::test::FakeOAuthProvider;
using firebase::test::WaitForFuture;

// Provider id that each flow here asks for and that each result is checked against; SignInConfig
// registers the fake provider under it.
constexpr char kProvider[] = "google.com";

// Accounts unique to this run: the emulator is shared.
std::string Unique(const char* name) {
  // Static and atomic, so the count carries across tests in the process. It separates two calls in
  // the same clock tick: Unique("new") twice gives "new-<ticks>-1" and then "new-<ticks>-2", even
  // when the ticks are equal.
  static std::atomic<int> counter{0};
  return std::string(name) + "-" +
         std::to_string(
             std::chrono::system_clock::now().time_since_epoch().count()) +
         "-" + std::to_string(++counter);
}

// Each test gets its own Auth on its own App, pointed at the shared emulator. The fake provider's
// current account decides who the browser signs in as.
class ProviderFlowEmulatorTest : public ::testing::Test {
 protected:
  // Client id the fake provider is created with; SignInConfig is given the provider itself when it
  // writes the config.
  ProviderFlowEmulatorTest() : provider_("desktop-client-1") {}

  void SetUp() override {
    address_ = firebase::test::EmulatorAddress();
    // An empty address means no emulator is running, so the test is skipped rather than failed.
    if (address_.empty()) GTEST_SKIP() << "no local auth emulator";
    // Without a private keyring, a memory user store is set up and kept for the fixture's
    // lifetime.
    if (!firebase::test::PrivateKeyringAvailable()) store_.emplace();
    // google.com sent to the fake provider by issuer (discovery).
    config_.Write("google-services-desktop.json",
                  firebase::test::SignInConfig(kProvider, provider_,
                                               firebase::test::TestBrowser()));
    auth_ = NewAuth();
  }

  std::unique_ptr<Auth> NewAuth() {
    AppOptions options = firebase::test::RequiredAppOptions();
    options.set_api_key("fake-api-key");
    options.set_project_id("demo-marrowstanza");
    // Static, so every App in the process gets a new name (provider_e2e_1, provider_e2e_2, ...),
    // including a second NewAuth within one test.
    static int apps = 0;
    apps_.emplace_back(
        App::Create(options, "provider_e2e_" + std::to_string(++apps)));
    std::unique_ptr<Auth> auth(Auth::GetAuth(apps_.back().get()));
    size_t colon = address_.rfind(':');
    auth->UseEmulator(address_.substr(0, colon),
                      ParsePort(address_.substr(colon + 1)));
    // Lets queued work on the worker finish first; SignOut then drops any user left by an earlier
    // run, so each Auth starts signed out.
    firebase::test::DrainAuthWorker(auth.get());
    auth->SignOut();
    return auth;
  }

  void TearDown() override {
    // The Auth goes before the Apps it was created from; deleting it ends any flow still running.
    auth_.reset();
    apps_.clear();
  }

  // Signs `sub` in through the browser.
  Future<AuthResult> SignIn(const std::string& sub, Auth* auth = nullptr) {
    // The fake provider answers the next authorization as this account, with an email built from
    // sub.
    provider_.set_account(sub, sub + "@example.com");
    Future<AuthResult> future =
        (auth ? auth : auth_.get())->SignInWithProvider(&google_);
    // EXPECT rather than ASSERT: the future is returned either way for the caller to check, and
    // 60000 ms leaves room for a whole browser run.
    EXPECT_TRUE(WaitForFuture(future, 60000));
    return future;
  }

  std::string address_;
  std::optional<firebase::test::MemoryUserStore> store_;
  firebase::test::ConfigDir config_;
  FakeOAuthProvider provider_;
  // Provider data is {id, scopes, custom parameters}; both lists are empty, so only the configured
  // settings shape the request.
  FederatedOAuthProvider google_{{kProvider, {}, {}}};
  std::vector<std::unique_ptr<App>> apps_;
  std::unique_ptr<Auth> auth_;
};

TEST_F(ProviderFlowEmulatorTest, NewAndReturningUsers) {
  const std::string sub = Unique("new");
  // A fresh sub: the emulator creates a user for it, and the result carries the provider's profile
  // and credential.
  Future<AuthResult> first = SignIn(sub);
  ASSERT_EQ(first.error(), kAuthErrorNone) << first.error_message();
  const AuthResult& result = *first.result();
  const std::string uid = result.user.uid();
  EXPECT_FALSE(uid.empty());
  EXPECT_EQ(result.user.email(), sub + "@example.com");
  EXPECT_EQ(result.additional_user_info.provider_id, kProvider);
  EXPECT_FALSE(result.additional_user_info.profile.empty());
  ASSERT_TRUE(result.credential.is_valid());
  EXPECT_EQ(result.credential.provider(), kProvider);
  ASSERT_EQ(auth_->current_user().provider_data().size(), 1u);
  EXPECT_EQ(auth_->current_user().provider_data()[0].provider_id(), kProvider);

  auth_->SignOut();
  // Same sub after a sign-out: the emulator finds the existing user, so the uid must equal the
  // first one.
  Future<AuthResult> again = SignIn(sub);
  ASSERT_EQ(again.error(), kAuthErrorNone) << again.error_message();
  EXPECT_EQ(again.result()->user.uid(), uid);
}

TEST_F(ProviderFlowEmulatorTest, LinkAndReauthenticate) {
  const std::string email = Unique("linked") + "@example.com";
  // A password account first, so the link below adds the provider to a user that has none.
  Future<AuthResult> created =
      auth_->CreateUserWithEmailAndPassword(email.c_str(), "s3cret!!");
  ASSERT_TRUE(WaitForFuture(created, 30000));
  ASSERT_EQ(created.error(), kAuthErrorNone) << created.error_message();
  const std::string uid = auth_->current_user().uid();

  const std::string sub = Unique("link");
  provider_.set_account(sub, sub + "@example.com");
  Future<AuthResult> linked = auth_->current_user().LinkWithProvider(&google_);
  ASSERT_TRUE(WaitForFuture(linked, 60000));
  ASSERT_EQ(linked.error(), kAuthErrorNone) << linked.error_message();
  EXPECT_EQ(linked.result()->user.uid(), uid);
  bool has_google = false;
  for (const auto& info : auth_->current_user().provider_data()) {
    has_google |= info.provider_id() == kProvider;
  }
  EXPECT_TRUE(has_google);

  // The same person again: re-authenticated.
  Future<AuthResult> same =
      auth_->current_user().ReauthenticateWithProvider(&google_);
  ASSERT_TRUE(WaitForFuture(same, 60000));
  EXPECT_EQ(same.error(), kAuthErrorNone) << same.error_message();
  EXPECT_EQ(auth_->current_user().uid(), uid);

  // Somebody else at the provider: refused, the user stays.
  provider_.set_account(Unique("other"), Unique("other") + "@example.com");
  Future<AuthResult> other =
      auth_->current_user().ReauthenticateWithProvider(&google_);
  ASSERT_TRUE(WaitForFuture(other, 60000));
  EXPECT_EQ(other.error(), kAuthErrorUserMismatch) << other.error_message();
  EXPECT_EQ(auth_->current_user().uid(), uid);
}

TEST_F(ProviderFlowEmulatorTest, TwoAuthsSignInAtOnceAndTenFlowsInARow) {
  // A second Auth on its own App: flows are one per Auth, so both run at once, with the same
  // provider account, and end on the same emulator user.
  std::unique_ptr<Auth> second = NewAuth();
  provider_.set_account(Unique("both"), "both@example.com");
  Future<AuthResult> a = auth_->SignInWithProvider(&google_);
  Future<AuthResult> b = second->SignInWithProvider(&google_);
  ASSERT_TRUE(WaitForFuture(a, 60000));
  ASSERT_TRUE(WaitForFuture(b, 60000));
  EXPECT_EQ(a.error(), kAuthErrorNone) << a.error_message();
  EXPECT_EQ(b.error(), kAuthErrorNone) << b.error_message();
  EXPECT_EQ(a.result()->user.uid(), b.result()->user.uid());
  // Dropped before the loop, so from here on only auth_ runs flows.
  second.reset();

  // Ten in a row, each a whole browser run; the time per flow is
  // reported, not judged.
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; ++i) {
    Future<AuthResult> flow = SignIn(Unique("row"));
    ASSERT_EQ(flow.error(), kAuthErrorNone)
        << i << ": " << flow.error_message();
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  // Milliseconds over ten flows, divided by 1000: for example, 25000 ms prints 2.50 s per flow.
  std::printf("browser sign-in: %.2f s per flow (%s)\n",
              elapsed.count() / 10000.0,
              firebase::test::RealBrowserAvailable() ? "headless Chromium"
                                                     : "stand-in browser");
}

}  // namespace
}  // namespace auth
}  // namespace firebase
