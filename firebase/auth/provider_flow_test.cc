// Sign-in through the browser, without the emulator: the pieces (PKCE,
// ID token claims, settings, the loopback listener) and whole flows
// against the fake provider, the stand-in browser and the fake service.
#include <curl/curl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "firebase/auth/auth.h"
#include "firebase/auth/auth_data.h"
#include "firebase/auth/id_token_claims.h"
#include "firebase/auth/oauth_crypto.h"
#include "firebase/auth/provider_settings.h"
#include "firebase/auth/redirect_listener.h"
#include "firebase/base/tick_count.h"
#include "firebase/rest/request.h"
#include "firebase/rest/response.h"
#include "firebase/rest/transport_curl.h"
#include "firebase/util/base64.h"
#include "testing/config_dir.h"
#include "testing/fake_auth_session.h"
#include "testing/fake_oauth_provider.h"
#include "testing/future_wait.h"
#include "testing/log_capture.h"
#include "testing/provider_sign_in.h"
#include "testing/temp_dir.h"

namespace firebase {
namespace auth {
namespace {

using firebase::test::FakeAuthService;
using firebase::test::FakeOAuthProvider;
using firebase::test::WaitForFuture;
using Fault = FakeOAuthProvider::Fault;

constexpr char kRefusal[] = "Operation is not supported on non-mobile systems.";

// RFC 7636, appendix B.
TEST(OAuthCryptoTest, PkceChallengeAndRandomTokens) {
  EXPECT_EQ(PkceChallengeS256("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  std::string a = NewRandomToken(), b = NewRandomToken();
  EXPECT_EQ(a.size(), 43u);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrs"
                                "tuvwxyz0123456789-_"),
            std::string::npos);
  EXPECT_TRUE(ConstantTimeEquals("state", "state"));
  EXPECT_FALSE(ConstantTimeEquals("state", "statE"));
  EXPECT_FALSE(ConstantTimeEquals("state", "state2"));
  EXPECT_FALSE(ConstantTimeEquals("", "x"));
}

std::string Jwt(const std::string& claims) {
  std::string payload;
  Base64EncodeUrlSafe(claims, &payload);
  while (!payload.empty() && payload.back() == '=') payload.pop_back();
  return "eyJhbGciOiJub25lIn0." + payload + ".";
}

TEST(IdTokenClaimsTest, EachClaimIsChecked) {
  const int64_t now = 1700000000;
  struct Row {
    const char* claims;
    bool accepted;
    const char* why;
  } rows[] = {
      {R"({"iss":"https://id.test","aud":"c1","exp":1700000100,"nonce":"n"})",
       true, ""},
      {R"({"iss":"https://id.test","aud":["c1","c2"],"azp":"c1","exp":1700000100,"nonce":"n"})",
       true, ""},
      {R"({"iss":"https://id.test","aud":["c1","c2"],"exp":1700000100,"nonce":"n"})",
       false, "another client"},
      {R"({"iss":"https://other","aud":"c1","exp":1700000100,"nonce":"n"})",
       false, "another issuer"},
      {R"({"iss":"https://id.test","aud":"c2","exp":1700000100,"nonce":"n"})",
       false, "another client"},
      {R"({"iss":"https://id.test","aud":"c1","azp":"c2","exp":1700000100,"nonce":"n"})",
       false, "another client"},
      {R"({"iss":"https://id.test","aud":"c1","exp":1699999000,"nonce":"n"})",
       false, "expired"},
      {R"({"iss":"https://id.test","aud":"c1","nonce":"n"})", false, "expiry"},
      {R"({"iss":"https://id.test","aud":"c1","exp":1700000100,"nonce":"m"})",
       false, "nonce"},
      {R"({"iss":"https://id.test","aud":"c1","exp":1700000100})", false,
       "nonce"},
      {"not json", false, "could not be read"},
  };
  IdTokenExpectations expected;
  expected.issuer = "https://id.test";
  expected.client_id = "c1";
  expected.nonce = "n";
  expected.now = now;
  for (const Row& row : rows) {
    std::string error;
    EXPECT_EQ(CheckIdTokenClaims(Jwt(row.claims), expected, &error),
              row.accepted)
        << row.claims;
    EXPECT_THAT(error, ::testing::HasSubstr(row.why)) << row.claims;
  }
  std::string error;
  EXPECT_FALSE(CheckIdTokenClaims("no-dots", expected, &error));

  // Microsoft: the issuer names the token's own tenant.
  expected.issuer = "https://login.microsoftonline.com/{tenantid}/v2.0";
  expected.microsoft_tenant_issuer = true;
  EXPECT_TRUE(CheckIdTokenClaims(
      Jwt(R"({"iss":"https://login.microsoftonline.com/t-1/v2.0","tid":"t-1","aud":"c1","exp":1700000100,"nonce":"n"})"),
      expected, &error));
  EXPECT_FALSE(CheckIdTokenClaims(
      Jwt(R"({"iss":"https://login.microsoftonline.com/t-1/v2.0","tid":"t-2","aud":"c1","exp":1700000100,"nonce":"n"})"),
      expected, &error));
}

class ProviderSettingsTest : public ::testing::Test {
 protected:
  ProviderSettingsOutcome Resolve(
      const std::string& provider_id,
      std::map<std::string, std::string> custom = {},
      std::vector<std::string> scopes = {}) {
    FederatedOAuthProvider::ProviderData data{provider_id, std::move(scopes),
                                              std::move(custom)};
    settings_ = ProviderFlowSettings();
    error_ = kAuthErrorNone;
    message_.clear();
    return ResolveProviderSettings(data, &settings_, &error_, &message_);
  }
  firebase::test::ConfigDir config_;
  ProviderFlowSettings settings_;
  AuthError error_ = kAuthErrorNone;
  std::string message_;
};

TEST_F(ProviderSettingsTest, OnlyConfiguredProvidersGoToTheBrowser) {
  EXPECT_EQ(Resolve("google.com"), ProviderSettingsOutcome::kNotConfigured);
  config_.Write("google-services-desktop.json", R"({"desktop_sign_in":{
      "browser":["/opt/b","--x"],"timeout_seconds":7,"title":"App",
      "providers":{
        "google.com":{"client_id":"g-client","client_secret":"g-secret",
                      "scopes":["https://www.googleapis.com/auth/drive"]},
        "microsoft.com":{"client_id":"m-client"},
        "github.com":{"client_id":"h-client"},
        "facebook.com":{"client_id":"f-client"},
        "oidc.none":{"client_id":"o-client"},
        "oidc.plain":{"client_id":"o-client","issuer":"http://id.example"},
        "oidc.acme":{"client_id":"o-client","issuer":"https://id.acme.test"}}}})");

  ASSERT_EQ(Resolve("google.com", {{"login_hint", "a@b.c"}}, {"openid", "x"}),
            ProviderSettingsOutcome::kReady);
  EXPECT_TRUE(settings_.openid_connect);
  EXPECT_EQ(settings_.client_id, "g-client");
  EXPECT_EQ(settings_.client_secret, "g-secret");
  EXPECT_EQ(settings_.authorization_endpoint,
            "https://accounts.google.com/o/oauth2/v2/auth");
  EXPECT_THAT(
      settings_.scopes,
      ::testing::ElementsAre("openid", "email", "profile",
                             "https://www.googleapis.com/auth/drive", "x"));
  EXPECT_THAT(settings_.parameters,
              ::testing::ElementsAre(
                  std::pair<std::string, std::string>("login_hint", "a@b.c")));
  EXPECT_THAT(settings_.browser, ::testing::ElementsAre("/opt/b", "--x"));
  EXPECT_EQ(settings_.timeout_ms, 7000);
  EXPECT_EQ(settings_.title, "App");

  // Another client named by the request: the configured secret stays home.
  ASSERT_EQ(Resolve("google.com", {{"client_id", "other"}}),
            ProviderSettingsOutcome::kReady);
  EXPECT_EQ(settings_.client_id, "other");
  EXPECT_EQ(settings_.client_secret, "");
  EXPECT_TRUE(settings_.parameters.empty());

  ASSERT_EQ(Resolve("microsoft.com", {{"tenant", "contoso.example"}}),
            ProviderSettingsOutcome::kReady);
  EXPECT_EQ(
      settings_.token_endpoint,
      "https://login.microsoftonline.com/contoso.example/oauth2/v2.0/token");
  EXPECT_TRUE(settings_.microsoft_tenant_issuer);
  EXPECT_TRUE(settings_.parameters.empty());
  ASSERT_EQ(Resolve("microsoft.com"), ProviderSettingsOutcome::kReady);
  EXPECT_THAT(settings_.authorization_endpoint,
              ::testing::HasSubstr("/common/"));

  ASSERT_EQ(Resolve("github.com"), ProviderSettingsOutcome::kReady);
  EXPECT_FALSE(settings_.openid_connect);
  EXPECT_EQ(settings_.token_endpoint,
            "https://github.com/login/oauth/access_token");

  ASSERT_EQ(Resolve("oidc.acme"), ProviderSettingsOutcome::kReady);
  EXPECT_EQ(settings_.discovery_issuer, "https://id.acme.test");
  EXPECT_THAT(settings_.scopes, ::testing::ElementsAre("openid"));

  // Unconfigured here: any client named by the request is enough.
  EXPECT_EQ(Resolve("oidc.other"), ProviderSettingsOutcome::kNotConfigured);

  struct Refused {
    std::string provider;
    std::map<std::string, std::string> custom;
    AuthError error;
    const char* says;
  } refused[] = {
      {"facebook.com", {}, kAuthErrorApiNotAvailable, "loopback address"},
      {"twitter.com",
       {{"client_id", "t"}},
       kAuthErrorApiNotAvailable,
       "loopback address"},
      {"oidc.none", {}, kAuthErrorInvalidProviderId, "No issuer"},
      {"oidc.plain", {}, kAuthErrorInvalidProviderId, "not an https"},
      {"google.com", {{"state", "mine"}}, kAuthErrorFailure, "'state'"},
      {"google.com",
       {{"redirect_uri", "x"}},
       kAuthErrorFailure,
       "'redirect_uri'"},
      {"microsoft.com",
       {{"tenant", "../evil"}},
       kAuthErrorInvalidProviderId,
       "tenant"},
  };
  for (const Refused& row : refused) {
    EXPECT_EQ(Resolve(row.provider, row.custom),
              ProviderSettingsOutcome::kRefused)
        << row.provider;
    EXPECT_EQ(error_, row.error) << row.provider;
    EXPECT_THAT(message_, ::testing::HasSubstr(row.says)) << row.provider;
  }
}

TEST(AllowedEndpointTest, HttpsOrLoopbackOnly) {
  for (const char* url : {"https://a.example/x", "http://127.0.0.1:80/t",
                          "http://localhost/t", "http://[::1]:5/t"}) {
    EXPECT_TRUE(IsAllowedEndpoint(url)) << url;
  }
  for (const char* url :
       {"http://a.example/x", "http://127.0.0.1.evil/x", "file:///etc/passwd",
        "javascript:alert(1)", "https://", "https://a b", "ftp://x"}) {
    EXPECT_FALSE(IsAllowedEndpoint(url)) << url;
  }
}

// A GET through libcurl, as a browser would send it; the status, or 0
// when nobody listens.
int Get(const std::string& url, std::string* body = nullptr) {
  rest::InitTransportCurl();
  rest::Request request;
  request.set_url(url.c_str());
  request.set_timeout_ms(10000);
  rest::Response response;
  rest::TransportCurl().Perform(&request, &response);
  if (body != nullptr) *body = std::string(response.body());
  int status = response.status();
  rest::CleanupTransportCurl();
  return status;
}

TEST(RedirectListenerTest, TakesOneCallbackOnItsPathAndThenNothing) {
  RedirectListener listener;
  ASSERT_TRUE(listener.Open());
  const std::string origin =
      "http://127.0.0.1:" + std::to_string(listener.port());
  std::string stray_body;
  int stray = 0, second = -1;
  std::thread browser([&] {
    stray = Get(origin + "/favicon.ico", &stray_body);
    Get(origin + "/cb?code=a%2Bb&state=s+1&x");
    second = Get(origin + "/cb?code=again&state=s");
  });
  RedirectCallback callback;
  auto outcome = listener.Wait(
      "/cb", GetTickCountMs() + 20000, [] { return false; }, &callback);
  ASSERT_EQ(outcome, RedirectListener::Outcome::kCallback);
  EXPECT_EQ(callback.Get("code"), "a+b");
  EXPECT_EQ(callback.Get("state"), "s 1");
  EXPECT_FALSE(callback.repeated_parameter);
  listener.Answer(200, "<p>done & <b>gone</b></p>");
  browser.join();
  EXPECT_EQ(stray, 404);
  EXPECT_EQ(second, 0) << "the listener took a second callback";
}

TEST(RedirectListenerTest, RepeatedParametersAndIdleConnections) {
  RedirectListener listener;
  ASSERT_TRUE(listener.Open());
  const std::string origin =
      "http://127.0.0.1:" + std::to_string(listener.port());
  // A connection that sends nothing (browsers open spare ones) must not
  // hold up the callback.
  CURL* idle = curl_easy_init();
  curl_easy_setopt(idle, CURLOPT_URL, origin.c_str());
  curl_easy_setopt(idle, CURLOPT_CONNECT_ONLY, 1L);
  ASSERT_EQ(curl_easy_perform(idle), CURLE_OK);
  std::thread browser([&] { Get(origin + "/cb?state=a&state=b&code=c"); });
  RedirectCallback callback;
  ASSERT_EQ(
      listener.Wait(
          "/cb", GetTickCountMs() + 20000, [] { return false; }, &callback),
      RedirectListener::Outcome::kCallback);
  EXPECT_TRUE(callback.repeated_parameter);
  EXPECT_EQ(callback.Get("state"), "");
  listener.Answer(400, "x");
  browser.join();
  curl_easy_cleanup(idle);

  RedirectListener waiting;
  ASSERT_TRUE(waiting.Open());
  EXPECT_EQ(waiting.Wait(
                "/cb", GetTickCountMs() + 50, [] { return false; }, &callback),
            RedirectListener::Outcome::kTimedOut);
  EXPECT_EQ(
      waiting.Wait(
          "/cb", GetTickCountMs() + 20000, [] { return true; }, &callback),
      RedirectListener::Outcome::kStopped);
}

// Whole flows: the fake provider, the fake Identity Toolkit, a browser.
class ProviderFlowTest : public ::testing::Test {
 protected:
  ProviderFlowTest() : session_("provider_flow"), provider_("client-1") {}

  void Configure(const std::string& provider_id,
                 const std::vector<std::string>& browser, int timeout = 60,
                 bool oauth2 = false) {
    config_.Write("google-services-desktop.json",
                  firebase::test::SignInConfig(provider_id, provider_, browser,
                                               timeout, oauth2));
  }
  FederatedOAuthProvider Provider(const std::string& id) {
    return FederatedOAuthProvider({id, {}, {}});
  }
  bool AssertionSent() {
    for (const auto& request : session_.service().requests()) {
      if (request.path ==
          FakeAuthService::Path(FakeAuthService::kVerifyAssertion)) {
        return true;
      }
    }
    return false;
  }

  firebase::test::ConfigDir config_;
  firebase::test::TempDir temp_;
  firebase::test::FakeAuthSession session_;
  FakeOAuthProvider provider_;
};

TEST_F(ProviderFlowTest, WithoutAClientTheRefusalStands) {
  FederatedOAuthProvider google = Provider("google.com");
  Future<AuthResult> future = session_.auth()->SignInWithProvider(&google);
  ASSERT_EQ(future.status(), kFutureStatusComplete);
  EXPECT_EQ(future.error(), kAuthErrorUnimplemented);
  EXPECT_STREQ(future.error_message(), kRefusal);
}

TEST_F(ProviderFlowTest, OAuth2ProviderHandsItsAccessTokenToTheService) {
  firebase::test::LogCapture log;
  std::string page = temp_.Join("page.html");
  Configure("github.com", firebase::test::TestBrowser(page), 60,
            /*oauth2=*/true);
  session_.service().ScriptSignIn(FakeAuthService::kVerifyAssertion, "uid-gh",
                                  "tok-gh", "gh@example.com");
  FederatedOAuthProvider github(
      {"github.com", {"repo"}, {{"allow_signup", "false"}}});
  Future<AuthResult> future = session_.auth()->SignInWithProvider(&github);
  ASSERT_TRUE(WaitForFuture(future, 60000));
  ASSERT_EQ(future.error(), kAuthErrorNone) << future.error_message();
  EXPECT_EQ(future.result()->user.uid(), "uid-gh");
  const auto* credential =
      dynamic_cast<const OAuthCredential*>(future.result()->credential.impl());
  ASSERT_NE(credential, nullptr);
  EXPECT_EQ(credential->provider(), "github.com");

  auto authorizations = provider_.authorization_requests();
  ASSERT_EQ(authorizations.size(), 1u);
  EXPECT_EQ(authorizations[0]["scope"], "read:user user:email repo");
  EXPECT_EQ(authorizations[0]["allow_signup"], "false");
  EXPECT_EQ(authorizations[0].count("nonce"), 0u);
  std::string body;
  for (const auto& request : session_.service().requests()) {
    if (request.path ==
        FakeAuthService::Path(FakeAuthService::kVerifyAssertion)) {
      body = request.body;
    }
  }
  EXPECT_THAT(body, ::testing::HasSubstr(
                        "providerId=github.com&access_token=fake-access-1"));
  EXPECT_THAT(
      firebase::test::WaitForFileText(page),
      ::testing::HasSubstr(
          "Signed in to Marrowstanza Tests, you can close this window"));
  // Neither the code, the verifier nor a token in any log line.
  for (const std::string& line : log.messages()) {
    EXPECT_EQ(line.find("code-1"), std::string::npos) << line;
    EXPECT_EQ(line.find("fake-access"), std::string::npos) << line;
    EXPECT_EQ(line.find("tok-gh"), std::string::npos) << line;
    EXPECT_EQ(line.find(authorizations[0]["state"]), std::string::npos) << line;
  }
}

TEST_F(ProviderFlowTest, RefusedCallbacksAndTokensNeverReachTheService) {
  struct Row {
    Fault fault;
    AuthError error;
    const char* says;
  } rows[] = {
      {Fault::kWrongState, kAuthErrorInvalidCredential, "state mismatch"},
      {Fault::kWrongChallenge, kAuthErrorInvalidCredential,
       "wrong code verifier"},
      {Fault::kWrongNonce, kAuthErrorInvalidCredential, "nonce mismatch"},
      {Fault::kWrongAudience, kAuthErrorInvalidCredential, "another client"},
      {Fault::kWrongIssuer, kAuthErrorInvalidCredential, "another issuer"},
      {Fault::kExpired, kAuthErrorInvalidCredential, "expired"},
      {Fault::kDenyAccess, kAuthErrorCancelled,
       "access_denied (The user said no)"},
  };
  int run = 0;
  for (const Row& row : rows) {
    std::string page = temp_.Join("page" + std::to_string(++run) + ".html");
    Configure("oidc.fake", firebase::test::TestBrowser(page));
    provider_.set_fault(row.fault);
    FederatedOAuthProvider oidc = Provider("oidc.fake");
    Future<AuthResult> future = session_.auth()->SignInWithProvider(&oidc);
    ASSERT_TRUE(WaitForFuture(future, 60000));
    EXPECT_EQ(future.error(), row.error) << row.says;
    EXPECT_THAT(future.error_message(), ::testing::HasSubstr(row.says));
    EXPECT_THAT(firebase::test::WaitForFileText(page),
                ::testing::HasSubstr("Sign-in failed"))
        << row.says;
  }
  EXPECT_FALSE(AssertionSent());
  EXPECT_EQ(session_.data()->user_data == nullptr, true);
}

TEST_F(ProviderFlowTest, ACallbackOnAnotherPathIsNotTheCallback) {
  std::string page = temp_.Join("page.html");
  Configure("oidc.fake", firebase::test::TestBrowser(page));
  provider_.set_fault(Fault::kOtherPath);
  FederatedOAuthProvider oidc = Provider("oidc.fake");
  Future<AuthResult> future = session_.auth()->SignInWithProvider(&oidc);
  // The stray request got its 404 and the flow goes on waiting.
  EXPECT_THAT(firebase::test::WaitForFileText(page, 60),
              ::testing::HasSubstr("Not found"));
  EXPECT_EQ(future.status(), kFutureStatusPending);
  session_.auth()->SignOut();
  ASSERT_TRUE(WaitForFuture(future, 30000));
  EXPECT_EQ(future.error(), kAuthErrorCancelled);
  EXPECT_EQ(provider_.tokens_issued(), 0);
  EXPECT_TRUE(provider_.token_refusals().empty());
}

TEST_F(ProviderFlowTest, TimeLimitAndCancellationEndTheFlow) {
  Configure("oidc.fake", firebase::test::IdleBrowser(), /*timeout=*/1);
  FederatedOAuthProvider oidc = Provider("oidc.fake");
  Future<AuthResult> timed = session_.auth()->SignInWithProvider(&oidc);
  ASSERT_TRUE(WaitForFuture(timed, 30000));
  EXPECT_EQ(timed.error(), kAuthErrorSessionExpired);

  Configure("oidc.fake", firebase::test::IdleBrowser(), /*timeout=*/300);
  // A second flow ends the first; signing out ends the second.
  Future<AuthResult> first = session_.auth()->SignInWithProvider(&oidc);
  Future<AuthResult> second = session_.auth()->SignInWithProvider(&oidc);
  ASSERT_TRUE(WaitForFuture(first, 30000));
  EXPECT_EQ(first.error(), kAuthErrorCancelled);
  EXPECT_THAT(first.error_message(), ::testing::HasSubstr("another sign-in"));
  EXPECT_EQ(second.status(), kFutureStatusPending);
  session_.auth()->SignOut();
  ASSERT_TRUE(WaitForFuture(second, 30000));
  EXPECT_EQ(second.error(), kAuthErrorCancelled);
  EXPECT_THAT(second.error_message(), ::testing::HasSubstr("signed out"));

  // Deleting the Auth ends a flow before the deletion returns (its
  // futures go with it).
  Future<AuthResult> third = session_.auth()->SignInWithProvider(&oidc);
  std::atomic<int> third_error{-100};
  third.OnCompletion([&third_error](const Future<AuthResult>& done) {
    third_error = done.error();
  });
  session_.DeleteAuth();
  EXPECT_EQ(third_error, kAuthErrorCancelled);
  EXPECT_FALSE(AssertionSent());
}

TEST_F(ProviderFlowTest, UserFlowsNeedASignedInUserAndAnUnlinkedProvider) {
  Configure("oidc.fake", firebase::test::IdleBrowser());
  FederatedOAuthProvider oidc = Provider("oidc.fake");
  // Nobody signed in: no future, as for every account operation.
  EXPECT_EQ(session_.auth()->current_user().LinkWithProvider(&oidc).status(),
            kFutureStatusInvalid);
  session_.SignIn("uid-1", "tok-1", "a@example.com");
  User user = session_.auth()->current_user();
  UserInfoData linked;
  linked.provider_id = "oidc.fake";
  {
    MutexLock lock(session_.data()->future_impl.mutex());
    session_.data()->user_infos.push_back(
        std::make_unique<UserInfoInterfaceImpl>(linked));
  }
  // Already linked: refused before any browser opens.
  Future<AuthResult> again = user.LinkWithProvider(&oidc);
  ASSERT_EQ(again.status(), kFutureStatusComplete);
  EXPECT_EQ(again.error(), kAuthErrorProviderAlreadyLinked);
  {
    MutexLock lock(session_.data()->future_impl.mutex());
    session_.data()->user_infos.clear();
  }
  Future<AuthResult> link = user.LinkWithProvider(&oidc);
  EXPECT_EQ(link.status(), kFutureStatusPending);
  session_.auth()->SignOut();
  ASSERT_TRUE(WaitForFuture(link, 30000));
  EXPECT_EQ(link.error(), kAuthErrorCancelled);
}

}  // namespace
}  // namespace auth
}  // namespace firebase
