// The engine over HTTPS, against servers whose certificates a CA made for
// the run has signed: a server the transport refuses (a certificate for
// another host, or from a CA no one trusts) is a network error that
// changes nothing: nobody signed in, nothing stored, no listener told.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "firebase/app/app.h"
#include "firebase/auth/auth.h"
#include "firebase/auth/auth_data.h"
#include "firebase/auth/auth_error.h"
#include "firebase/auth/credential.h"
#include "firebase/auth/service_hosts.h"
#include "firebase/auth/user_persistence.h"
#include "firebase/rest/transport_curl.h"
#include "testing/auth_worker.h"
#include "testing/counting_listeners.h"
#include "testing/future_wait.h"
#include "testing/memory_user_store.h"
#include "testing/test_apps.h"
#include "testing/tls_test_peers.h"

namespace firebase {
namespace auth {
namespace {

using firebase::test::TlsTestPeers;
using firebase::test::WaitForFuture;

// Shares one set of TLS peers across the suite. Each test gets a fresh app and Auth with counting
// listeners, and TearDown restores the service hosts and the CA file that SetUp changed.
class AuthTlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // When Start returns null, why_ holds the reason that SetUp gives as each test skips.
    peers_ = TlsTestPeers::Start(&why_).release();
  }
  static void TearDownTestSuite() {
    delete peers_;
    peers_ = nullptr;
  }

  void SetUp() override {
    if (peers_ == nullptr) GTEST_SKIP() << why_;
    // Cleared so that no emulator address from the environment turns the service URLs into plain
    // http, which would skip the TLS handshake.
    unsetenv("USE_AUTH_EMULATOR");
    saved_hosts_ = GetServiceHosts();
    // Trusts the run's CA, so only the kUnknownCa peer presents a certificate from an unknown
    // authority.
    rest::SetCaFileForTesting(peers_->ca_file());
    AppOptions options = firebase::test::RequiredAppOptions();
    options.set_api_key("test-key");
    app_.reset(App::Create(options, "auth_tls_test"));
    ASSERT_NE(app_, nullptr);
    auth_.reset(Auth::GetAuth(app_.get()));
    // Lets the initial load finish first. The listeners, added to a loaded Auth, are called at
    // once, which is why both counts are reset below.
    firebase::test::DrainAuthWorker(auth_.get());
    auth_->AddAuthStateListener(&state_);
    auth_->AddIdTokenListener(&token_);
    state_.calls = 0;
    token_.calls = 0;
    // The peers may have served other tests before.
    answered_before_ = AllRequests();
  }
  void TearDown() override {
    auth_.reset();
    app_.reset();
    // A skipped SetUp changed no hosts and no CA file.
    if (peers_ == nullptr) return;
    SetServiceHosts(saved_hosts_);
    rest::SetCaFileForTesting("");
  }

  // Sends every service's requests to `peer`.
  void UseServices(TlsTestPeers::Peer peer) {
    ServiceHosts hosts;
    // All three services go to the same peer.
    hosts.relying_party = hosts.accounts = hosts.secure_token =
        peers_->host(peer);
    SetServiceHosts(hosts);
  }

  // What the credential store holds for the app's user, once every save
  // asked for has reached it.
  std::string StoredText() {
    // Flushes first, so the store reflects every save that was requested.
    auth_->auth_data()->auth_impl->user_data_persist->Flush();
    return store_.Load(PersistenceAppIdentifier(app_->options()), app_->name());
  }

  int AllRequests() const {
    return peers_->requests(TlsTestPeers::kTrusted) +
           peers_->requests(TlsTestPeers::kOtherHost) +
           peers_->requests(TlsTestPeers::kUnknownCa);
  }

  static void ExpectNetworkError(const Future<void>& future) {
    // ASSERT, so a future that never completes stops the check before its error is read.
    ASSERT_TRUE(WaitForFuture(future));
    EXPECT_EQ(future.error(), kAuthErrorNetworkRequestFailed)
        << future.error_message();
    // The message must be the engine's own text for the code, not text from a server.
    EXPECT_STREQ(future.error_message(),
                 GetAuthErrorMessage(kAuthErrorNetworkRequestFailed));
  }

  // Static, so the peers start once for the suite and outlive every test.
  static TlsTestPeers* peers_;
  static std::string why_;
  firebase::test::MemoryUserStore store_;
  std::unique_ptr<App> app_;
  std::unique_ptr<Auth> auth_;
  firebase::test::CountingStateListener state_;
  firebase::test::CountingTokenListener token_;
  ServiceHosts saved_hosts_;
  int answered_before_ = 0;
};

TlsTestPeers* AuthTlsTest::peers_ = nullptr;
std::string AuthTlsTest::why_;

TEST_F(AuthTlsTest, RefusedServersFailSignInWithANetworkError) {
  struct Operation {
    const char* name;
    std::function<Future<AuthResult>(Auth*)> run;
  } operations[] = {
      {"password sign-in",
       [](Auth* auth) {
         return auth->SignInWithEmailAndPassword("a@example.com", "pw");
       }},
      {"new account",
       [](Auth* auth) {
         return auth->CreateUserWithEmailAndPassword("a@example.com", "pw");
       }},
      {"anonymous sign-in",
       [](Auth* auth) { return auth->SignInAnonymously(); }},
  };
  for (TlsTestPeers::Peer peer :
       {TlsTestPeers::kOtherHost, TlsTestPeers::kUnknownCa}) {
    UseServices(peer);
    for (const Operation& operation : operations) {
      SCOPED_TRACE(std::string(operation.name) + " at " + peers_->host(peer));
      ExpectNetworkError(operation.run(auth_.get()));
      EXPECT_FALSE(auth_->current_user().is_valid());
    }
  }
  // No peer counts a new request, nothing is stored, and no listener is told.
  EXPECT_EQ(AllRequests(), answered_before_);
  EXPECT_EQ(StoredText(), "");
  EXPECT_EQ(state_.calls, 0);
  EXPECT_EQ(token_.calls, 0);
}

TEST_F(AuthTlsTest, TrustedServerSignsInAndRefusedOnesKeepTheUser) {
  UseServices(TlsTestPeers::kTrusted);
  Future<AuthResult> signed_in =
      auth_->SignInWithEmailAndPassword("a@example.com", "pw");
  ASSERT_TRUE(WaitForFuture(signed_in));
  ASSERT_EQ(signed_in.error(), kAuthErrorNone) << signed_in.error_message();
  // tls-user is the uid that the trusted peer answers with.
  EXPECT_EQ(auth_->current_user().uid(), "tls-user");
  const std::string stored = StoredText();
  EXPECT_NE(stored, "");
  // A snapshot taken after the sign-in, so the loop below is judged against it.
  const int state_calls = state_.calls;
  const int token_calls = token_.calls;
  const int answered = AllRequests();

  // Each of the other two services on a refused server in turn: a token
  // refresh (Secure Token) and linking a password (v1 accounts).
  for (TlsTestPeers::Peer peer :
       {TlsTestPeers::kOtherHost, TlsTestPeers::kUnknownCa}) {
    SCOPED_TRACE(peers_->host(peer));
    // Only one service points at a refused peer at a time; it is pointed back at the trusted peer
    // before the next call.
    ServiceHosts hosts = GetServiceHosts();
    hosts.secure_token = peers_->host(peer);
    SetServiceHosts(hosts);
    // true forces a refresh, so the call needs the Secure Token service.
    ExpectNetworkError(auth_->current_user().GetToken(true));

    hosts.secure_token = peers_->host(TlsTestPeers::kTrusted);
    hosts.accounts = peers_->host(peer);
    SetServiceHosts(hosts);
    // Linking a password goes to the accounts host.
    ExpectNetworkError(auth_->current_user().LinkWithCredential(
        EmailAuthProvider::GetCredential("a@example.com", "pw")));
    hosts.accounts = peers_->host(TlsTestPeers::kTrusted);
    SetServiceHosts(hosts);

    EXPECT_EQ(auth_->current_user().uid(), "tls-user");
  }
  // Neither refused call reached a peer, changed the stored user or told a listener.
  EXPECT_EQ(AllRequests(), answered);
  EXPECT_EQ(StoredText(), stored);
  EXPECT_EQ(state_.calls, state_calls);
  EXPECT_EQ(token_.calls, token_calls);
}

}  // namespace
}  // namespace auth
}  // namespace firebase
