// Sign-in through the browser, without the emulator: the pieces (PKCE,
// ID token claims, settings, the loopback listener) and whole flows
// against the fake provider, the stand-in browser and the fake service.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "firebase/auth/auth.h"
#include "firebase/auth/auth_data.h"
#include "firebase/auth/id_token_claims.h"
#include "firebase/auth/provider_settings.h"
#include "firebase/base/semaphore.h"
#include "firebase/util/base64.h"
#include "testing/config_dir.h"
#include "testing/fake_auth_session.h"
#include "testing/fake_oauth_provider.h"
#include "testing/future_wait.h"
#include "testing/http_client.h"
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

// Message carried by the future when no OAuth client is configured; the flow then never starts and
// the existing refusal stands.
constexpr char kRefusal[] = "Operation is not supported on non-mobile systems.";

// Builds a token of three dot-separated parts: a fixed header, the claims as URL-safe base64, and
// an empty signature. Only the claims are under test here.
std::string Jwt(const std::string& claims) {
  std::string payload;
  Base64EncodeUrlSafe(claims, &payload);
  while (!payload.empty() && payload.back() == '=') payload.pop_back();
  return "eyJhbGciOiJub25lIn0." + payload + ".";
}

// With now = 1700000000, an exp of 1700000100 lies 100 s ahead and 1699999000 lies 1000 s behind.
// An audience array is accepted only when azp names this client. An azp naming another client is
// refused even when aud matches. Accepted rows expect "", which HasSubstr always matches.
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
  // A token without the dot separators is refused before any claim is read.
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
  // Resets every output before each call, so a value left by an earlier row cannot pass for this
  // one.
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
  // Before the config file is written, no provider has a client, so even google.com is not
  // configured.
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

  // Scopes come out as the defaults (openid, email, profile), then the configured scope, then the
  // request's: the requested "openid" is not added twice, and "x" goes last. login_hint passes
  // through as a parameter. timeout_seconds 7 becomes 7000 ms.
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

  // The tenant parameter goes into the endpoint path and is removed from the parameters. Without
  // it, the endpoints use "/common/" and the issuer is checked by tenant pattern.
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

  // github.com is plain OAuth2: no OpenID Connect, and a fixed token endpoint.
  ASSERT_EQ(Resolve("github.com"), ProviderSettingsOutcome::kReady);
  EXPECT_FALSE(settings_.openid_connect);
  EXPECT_EQ(settings_.token_endpoint,
            "https://github.com/login/oauth/access_token");

  // A generic OIDC provider gets its endpoints by discovery from the configured issuer, and only
  // the openid scope by default.
  ASSERT_EQ(Resolve("oidc.acme"), ProviderSettingsOutcome::kReady);
  EXPECT_EQ(settings_.discovery_issuer, "https://id.acme.test");
  EXPECT_THAT(settings_.scopes, ::testing::ElementsAre("openid"));

  // Unconfigured here: any client named by the request is enough.
  EXPECT_EQ(Resolve("oidc.other"), ProviderSettingsOutcome::kNotConfigured);

  // Each row must be refused with the given error and a message containing the fragment. Providers
  // without loopback support are refused, as are OIDC entries with a missing or non-https issuer.
  // So are request parameters that the flow sets itself or that would move the response, and a
  // tenant that would change the endpoint path.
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
      // Each would carry the answer or the request elsewhere.
      {"google.com",
       {{"response_mode", "form_post"}},
       kAuthErrorFailure,
       "'response_mode'"},
      {"google.com", {{"request", "eyJ9"}}, kAuthErrorFailure, "'request'"},
      {"google.com",
       {{"request_uri", "https://evil.example/r"}},
       kAuthErrorFailure,
       "'request_uri'"},
  };
  for (const Refused& row : refused) {
    EXPECT_EQ(Resolve(row.provider, row.custom),
              ProviderSettingsOutcome::kRefused)
        << row.provider;
    EXPECT_EQ(error_, row.error) << row.provider;
    EXPECT_THAT(message_, ::testing::HasSubstr(row.says)) << row.provider;
  }
}

TEST(DiscoveryDocumentTest, EndpointsMustSuitTheIssuer) {
  const std::string remote = "https://id.example";
  const std::string local = "http://127.0.0.1:9";
  // Builds a discovery document whose authorization endpoint is the issuer plus "/authorize" and
  // whose token endpoint is given.
  auto document = [](const std::string& issuer, const std::string& token) {
    return "{\"issuer\":\"" + issuer + "\",\"authorization_endpoint\":\"" +
           issuer + "/authorize\",\"token_endpoint\":\"" + token + "\"}";
  };
  struct Row {
    std::string text;
    std::string issuer;
    DiscoveryRead read;
  } rows[] = {
      {document(remote, remote + "/token"), remote, DiscoveryRead::kRead},
      {document(local, local + "/token"), local, DiscoveryRead::kRead},
      // A remote issuer cannot send the code and the secret to a local
      // process in clear text.
      {document(remote, "http://127.0.0.1:9/token"), remote,
       DiscoveryRead::kNoEndpoints},
      {document(remote, "http://127.0.0.1:80@evil.example/token"), remote,
       DiscoveryRead::kNoEndpoints},
      {document(remote, ""), remote, DiscoveryRead::kNoEndpoints},
      {document("https://other.example", remote + "/token"), remote,
       DiscoveryRead::kOtherIssuer},
      {"<html>", remote, DiscoveryRead::kUnreadable},
  };
  for (const Row& row : rows) {
    DiscoveryDocument read;
    EXPECT_EQ(ReadDiscoveryDocument(row.text, row.issuer, &read), row.read)
        << row.text;
  }
  DiscoveryDocument read;
  // The issuer-parameter flag in the document sets issuer_in_callback, so the redirect is then
  // required to name the issuer.
  ASSERT_EQ(ReadDiscoveryDocument(
                R"({"issuer":"https://id.example",
                    "authorization_endpoint":"https://id.example/a",
                    "token_endpoint":"https://id.example/t",
                    "authorization_response_iss_parameter_supported":true})",
                remote, &read),
            DiscoveryRead::kRead);
  EXPECT_TRUE(read.issuer_in_callback);
  EXPECT_EQ(read.token_endpoint, "https://id.example/t");

  // A redirect names no tenant: any plain one fits the pattern.
  const std::string pattern =
      "https://login.microsoftonline.com/{tenantid}/v2.0";
  // The tenant placeholder matches exactly one path segment, and when a tenant is given as the
  // fourth argument it must equal the one in the issuer.
  EXPECT_TRUE(IssuerMatches(pattern, true,
                            "https://login.microsoftonline.com/t-1/v2.0"));
  EXPECT_FALSE(IssuerMatches(pattern, true,
                             "https://login.microsoftonline.com/a/b/v2.0"));
  EXPECT_FALSE(IssuerMatches(
      pattern, true, "https://login.microsoftonline.com/t-1/v2.0", "t-2"));
}

// Whole flows: the fake provider, the fake Identity Toolkit, a browser.
class ProviderFlowTest : public ::testing::Test {
 protected:
  // A fake Auth session over the fake Identity Toolkit, and a fake provider with client id
  // "client-1".
  ProviderFlowTest() : session_("provider_flow"), provider_("client-1") {}

  // Rewrites the sign-in config for one provider with the given browser command, time limit and
  // OAuth2 flag; tests call it again between flows to change settings.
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
  // Scans every request recorded by the fake service for the verifyAssertion path; false means no
  // provider token ever reached the service.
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
  // Already complete on return: with no client configured, the flow never starts and the refusal
  // comes back at once.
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
  // Adds the scope "repo" and an allow_signup parameter to the request, to show both reach the
  // provider's authorization request.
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
  // The configured default scopes come first, then the request's "repo", joined by spaces. An
  // OAuth2 provider's request carries no nonce.
  EXPECT_EQ(authorizations[0]["scope"], "read:user user:email repo");
  EXPECT_EQ(authorizations[0]["allow_signup"], "false");
  EXPECT_EQ(authorizations[0].count("nonce"), 0u);
  std::string body;
  // Keeps the last verifyAssertion body. With no ID token from an OAuth2 provider, the access
  // token is what goes to the service.
  for (const auto& request : session_.service().requests()) {
    if (request.path ==
        FakeAuthService::Path(FakeAuthService::kVerifyAssertion)) {
      body = request.body;
    }
  }
  EXPECT_THAT(body, ::testing::HasSubstr(
                        "providerId=github.com&access_token=fake-access-1"));
  // The page the browser lands on names the configured title and reports success.
  EXPECT_THAT(
      firebase::test::WaitForFileText(page),
      ::testing::HasSubstr(
          "Signed in to Marrowstanza Tests, you can close this window"));
  // Neither the code, the verifier nor a token in any log line.
  for (const std::string& line : log.messages()) {
    // The state is taken from the recorded authorization request, so it is the real value of this
    // flow that must not appear in any log line.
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
    // In the future's message; with `keeps_waiting`, on the browser's page.
    const char* says;
    std::map<std::string, std::string> custom;
    // Not the callback: the flow goes on waiting for the real one.
    bool keeps_waiting = false;
  } rows[] = {
      // Not the callback at all: anybody may send one.
      {Fault::kWrongState, kAuthErrorNone, "Bad request", {}, true},
      {Fault::kWrongChallenge, kAuthErrorInvalidCredential,
       "wrong code verifier"},
      {Fault::kWrongNonce, kAuthErrorInvalidCredential, "nonce mismatch"},
      {Fault::kWrongAudience, kAuthErrorInvalidCredential, "another client"},
      {Fault::kWrongIssuer, kAuthErrorInvalidCredential, "another issuer"},
      {Fault::kExpired, kAuthErrorInvalidCredential, "expired"},
      {Fault::kDenyAccess, kAuthErrorCancelled,
       "access_denied (The user said no)"},
      // The discovery document promises "iss" in the redirect.
      {Fault::kNoIssuerInRedirect, kAuthErrorInvalidCredential,
       "names no issuer"},
      {Fault::kStaleAuthTime,
       kAuthErrorInvalidCredential,
       "max_age",
       {{"max_age", "60"}}},
      {Fault::kNoAuthTime,
       kAuthErrorInvalidCredential,
       "auth_time",
       {{"max_age", "60"}}},
  };
  // Numbers the page files, so each row waits for its own page and not one written by an earlier
  // row.
  int run = 0;
  for (const Row& row : rows) {
    std::string page = temp_.Join("page" + std::to_string(++run) + ".html");
    Configure("oidc.fake", firebase::test::TestBrowser(page));
    provider_.set_fault(row.fault);
    FederatedOAuthProvider oidc({"oidc.fake", {}, row.custom});
    Future<AuthResult> future = session_.auth()->SignInWithProvider(&oidc);
    // A wrong state is answered with "Bad request" without echoing the state. The future stays
    // pending until the sign-out cancels it.
    if (row.keeps_waiting) {
      std::string shown = firebase::test::WaitForFileText(page);
      EXPECT_THAT(shown, ::testing::HasSubstr(row.says));
      EXPECT_THAT(shown, ::testing::Not(::testing::HasSubstr("state")));
      EXPECT_EQ(future.status(), kFutureStatusPending) << row.says;
      session_.auth()->SignOut();
      ASSERT_TRUE(WaitForFuture(future, 30000));
      EXPECT_EQ(future.error(), kAuthErrorCancelled);
      continue;
    }
    // Every other fault ends the flow with the row's error and message, and the browser shows a
    // failure page.
    ASSERT_TRUE(WaitForFuture(future, 60000));
    EXPECT_EQ(future.error(), row.error) << row.says;
    EXPECT_THAT(future.error_message(), ::testing::HasSubstr(row.says));
    EXPECT_THAT(firebase::test::WaitForFileText(page),
                ::testing::HasSubstr("Sign-in failed"))
        << row.says;
  }
  EXPECT_FALSE(AssertionSent());
  // Besides no verifyAssertion request, no user was installed: nobody is signed in after all rows.
  EXPECT_EQ(session_.data()->user_data == nullptr, true);
}

// A local process can read the listener's port and send it anything. A
// forged callback must neither end the sign-in nor free the port for the
// forger to take the real redirect.
TEST_F(ProviderFlowTest, AForgedCallbackNeitherEndsTheFlowNorFreesThePort) {
  std::string page = temp_.Join("page.html");
  Configure("oidc.fake", firebase::test::TestBrowser(page));
  session_.service().ScriptSignIn(FakeAuthService::kVerifyAssertion, "uid-f",
                                  "tok-f", "f@example.com");
  // The hook blocks the provider's authorization step until go_on is posted, so the flow sits at
  // its listener while the forged requests arrive. The port comes from the redirect_uri the
  // provider was given.
  Semaphore at_provider, go_on;
  std::atomic<int> port{0};
  provider_.set_authorize_hook([&](const std::string& redirect_uri) {
    port = firebase::test::RedirectPort(redirect_uri);
    at_provider.Post();
    go_on.TimedWait(30000);
  });
  FederatedOAuthProvider oidc = Provider("oidc.fake");
  Future<AuthResult> future = session_.auth()->SignInWithProvider(&oidc);
  ASSERT_TRUE(at_provider.TimedWait(60000));
  const std::string callback =
      "http://127.0.0.1:" + std::to_string(port.load()) +
      "/callback?code=forged&state=forged";
  // The forger closes its end before any answer could come.
  firebase::test::SendAndClose(
      port,
      "GET /callback?code=forged&state=forged HTTP/1.1\r\n"
      "Host: 127.0.0.1\r\n\r\n");
  // A second one reads its answer: by then the first was dealt with too.
  EXPECT_EQ(firebase::test::HttpGet(callback), 400);
  EXPECT_EQ(future.status(), kFutureStatusPending);
  // The listener still holds the port, so no other process could bind it to catch the real
  // redirect.
  EXPECT_TRUE(firebase::test::LoopbackPortTaken(port));
  go_on.Post();
  ASSERT_TRUE(WaitForFuture(future, 60000));
  ASSERT_EQ(future.error(), kAuthErrorNone) << future.error_message();
  EXPECT_EQ(future.result()->user.uid(), "uid-f");
  EXPECT_THAT(firebase::test::WaitForFileText(page),
              ::testing::HasSubstr("Signed in to"));
}

// Mix-up (RFC 9700 2.1): a provider that sends the browser on to another
// one must not receive the other's code.
TEST_F(ProviderFlowTest, AProviderThatForwardsToAnotherGetsNoCode) {
  // The forwarder is what the config names for oidc.fake, and it sends the browser on to
  // provider_.
  FakeOAuthProvider forwarder("client-1");
  forwarder.ForwardTo(&provider_);
  std::string page = temp_.Join("page.html");
  config_.Write("google-services-desktop.json",
                firebase::test::SignInConfig(
                    "oidc.fake", forwarder, firebase::test::TestBrowser(page)));
  FederatedOAuthProvider oidc = Provider("oidc.fake");
  Future<AuthResult> future = session_.auth()->SignInWithProvider(&oidc);
  ASSERT_TRUE(WaitForFuture(future, 60000));
  EXPECT_EQ(future.error(), kAuthErrorInvalidCredential);
  EXPECT_THAT(future.error_message(), ::testing::HasSubstr("another issuer"));
  // The real provider saw the authorization, yet neither provider got a token request. The
  // redirect was refused on its issuer before any code exchange.
  EXPECT_EQ(provider_.authorization_requests().size(), 1u);
  EXPECT_EQ(forwarder.token_requests(), 0);
  EXPECT_EQ(provider_.token_requests(), 0);
  EXPECT_FALSE(AssertionSent());
}

// The browser's command line is readable by other local users: it names
// the one-time start address, never the authorization request, and the
// browser ends on an address without the code.
TEST_F(ProviderFlowTest, TheBrowserStartsOnAOneTimeAddressAndEndsOnDone) {
  std::string trace = temp_.Join("trace.txt");
  // FetchBrowser writes to the trace the address it was started with and the address it ended on.
  Configure("oidc.fake",
            firebase::test::FetchBrowser({"--trace-out=" + trace}));
  session_.service().ScriptSignIn(FakeAuthService::kVerifyAssertion, "uid-s",
                                  "tok-s", "s@example.com");
  FederatedOAuthProvider oidc = Provider("oidc.fake");
  Future<AuthResult> future = session_.auth()->SignInWithProvider(&oidc);
  ASSERT_TRUE(WaitForFuture(future, 60000));
  ASSERT_EQ(future.error(), kAuthErrorNone) << future.error_message();
  auto authorization = provider_.authorization_requests().back();
  const std::string origin =
      "http://127.0.0.1:" + std::to_string(firebase::test::RedirectPort(
                                authorization["redirect_uri"]));
  EXPECT_EQ(firebase::test::WaitForFileText(trace),
            "given " + origin + "/start\nended " + origin + "/done\n");

  // Somebody else fetching the start address first: the sign-in ends, as
  // whoever did now knows its state.
  std::string page = temp_.Join("page.html");
  Configure("oidc.fake", firebase::test::TestBrowser(page));
  std::atomic<int> again{0};
  Semaphore asked;
  // The hook fetches /start again itself while the provider is authorizing. That second fetch gets
  // 400, and the flow ends with kAuthErrorInvalidCredential.
  provider_.set_authorize_hook([&](const std::string& redirect_uri) {
    again = firebase::test::HttpGet(
        "http://127.0.0.1:" +
        std::to_string(firebase::test::RedirectPort(redirect_uri)) + "/start");
    asked.Post();
  });
  Future<AuthResult> second = session_.auth()->SignInWithProvider(&oidc);
  ASSERT_TRUE(WaitForFuture(second, 60000));
  ASSERT_TRUE(asked.TimedWait(30000));
  EXPECT_EQ(second.error(), kAuthErrorInvalidCredential);
  EXPECT_THAT(second.error_message(), ::testing::HasSubstr("start address"));
  EXPECT_EQ(again, 400);
  // One token request in all, from the first flow; the second ended before any exchange.
  EXPECT_EQ(provider_.token_requests(), 1);
}

// The browser gets its standard streams and nothing of the host's: no
// file, socket or pipe the host had open.
TEST_F(ProviderFlowTest, TheBrowserInheritsNoDescriptors) {
  std::string fds = temp_.Join("fds.txt");
  // FetchBrowser writes the descriptors open in the browser process, one per line.
  Configure("oidc.fake", firebase::test::FetchBrowser({"--fds-out=" + fds}));
  session_.service().ScriptSignIn(FakeAuthService::kVerifyAssertion, "uid-d",
                                  "tok-d", "d@example.com");
  // Opened the plain way, inheritable.
  std::FILE* open_file = std::fopen(temp_.Join("held.txt").c_str(), "w");
  ASSERT_NE(open_file, nullptr);
  FederatedOAuthProvider oidc = Provider("oidc.fake");
  Future<AuthResult> future = session_.auth()->SignInWithProvider(&oidc);
  ASSERT_TRUE(WaitForFuture(future, 60000));
  std::fclose(open_file);
  EXPECT_EQ(future.error(), kAuthErrorNone) << future.error_message();
  std::string listed = firebase::test::WaitForFileText(fds);
  // An empty list means the system gave none, so there is nothing to compare.
  if (listed.empty()) GTEST_SKIP() << "no descriptor list on this system";
  EXPECT_EQ(listed, "0\n1\n2\n");
}

// What the flow started in must still hold when the provider's token
// comes back: nobody signed out, nobody else signed in.
TEST_F(ProviderFlowTest, ASignOutOrAnotherUserMeanwhileCancels) {
  Configure("oidc.fake", firebase::test::TestBrowser());
  // Signed out while the service proves the credential (after the
  // hand-over): the sign-in must not come back.
  session_.service().ScriptSignIn(FakeAuthService::kVerifyAssertion, "uid-x",
                                  "tok-x", "x@example.com");
  // The handler signs out while the service is still answering verifyAssertion, then replies with
  // a success. The flow must still end cancelled and leave nobody signed in.
  session_.service().SetHandler(
      FakeAuthService::kVerifyAssertion,
      [this](const firebase::test::HttpRequestRecord&) {
        session_.auth()->SignOut();
        firebase::test::HttpReply reply;
        reply.body = FakeAuthService::SignInBody("uid-x", "tok-x");
        return reply;
      });
  FederatedOAuthProvider oidc = Provider("oidc.fake");
  Future<AuthResult> signed_out = session_.auth()->SignInWithProvider(&oidc);
  ASSERT_TRUE(WaitForFuture(signed_out, 60000));
  EXPECT_EQ(signed_out.error(), kAuthErrorCancelled)
      << signed_out.error_message();
  EXPECT_EQ(session_.UserData().uid, "");

  // A link started by A; B signs in before the browser comes back.
  session_.service().ClearRequests();
  session_.SignIn("uid-a", "tok-a", "a@example.com");
  // The hook signs B in while the browser is at the provider. The link started for A is cancelled
  // before its hand-over, and B stays signed in.
  provider_.set_authorize_hook([this](const std::string&) {
    session_.SignIn("uid-b", "tok-b", "b@example.com");
  });
  Future<AuthResult> link =
      session_.auth()->current_user().LinkWithProvider(&oidc);
  ASSERT_TRUE(WaitForFuture(link, 60000));
  EXPECT_EQ(link.error(), kAuthErrorCancelled) << link.error_message();
  EXPECT_EQ(session_.UserData().uid, "uid-b");
  EXPECT_FALSE(AssertionSent());
}

TEST_F(ProviderFlowTest, ACallbackOnAnotherPathIsNotTheCallback) {
  std::string page = temp_.Join("page.html");
  Configure("oidc.fake", firebase::test::TestBrowser(page));
  // The provider redirects to a path other than the listener's callback.
  provider_.set_fault(Fault::kOtherPath);
  FederatedOAuthProvider oidc = Provider("oidc.fake");
  Future<AuthResult> future = session_.auth()->SignInWithProvider(&oidc);
  // The stray request got its 404 and the flow goes on waiting.
  EXPECT_THAT(firebase::test::WaitForFileText(page, 60),
              ::testing::HasSubstr("Not found"));
  // The stray request got a 404, but the flow is still pending, waiting for the real callback.
  EXPECT_EQ(future.status(), kFutureStatusPending);
  session_.auth()->SignOut();
  ASSERT_TRUE(WaitForFuture(future, 30000));
  EXPECT_EQ(future.error(), kAuthErrorCancelled);
  // No code was exchanged at all: no token issued and none refused.
  EXPECT_EQ(provider_.tokens_issued(), 0);
  EXPECT_TRUE(provider_.token_refusals().empty());
}

TEST_F(ProviderFlowTest, TimeLimitAndCancellationEndTheFlow) {
  // IdleBrowser never follows the redirect, so the one-second limit ends the flow with
  // kAuthErrorSessionExpired.
  Configure("oidc.fake", firebase::test::IdleBrowser(), /*timeout=*/1);
  FederatedOAuthProvider oidc = Provider("oidc.fake");
  Future<AuthResult> timed = session_.auth()->SignInWithProvider(&oidc);
  ASSERT_TRUE(WaitForFuture(timed, 30000));
  EXPECT_EQ(timed.error(), kAuthErrorSessionExpired);

  // 300 seconds, so only the second flow or the sign-out can end these flows.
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
  // A completion callback that starts another flow then finds the Auth
  // closed to new ones: cancelled at once, no thread left behind.
  Future<AuthResult> third = session_.auth()->SignInWithProvider(&oidc);
  // Starts at -100, so a callback that never ran leaves a value that fails both checks.
  std::atomic<int> third_error{-100}, fourth_error{-100};
  Auth* auth = session_.auth();
  // Runs while DeleteAuth ends the flow; the fourth flow it starts meets the closed state and
  // completes at once as cancelled.
  third.OnCompletion([&](const Future<AuthResult>& done) {
    third_error = done.error();
    Future<AuthResult> fourth = auth->SignInWithProvider(&oidc);
    if (fourth.status() == kFutureStatusComplete) {
      fourth_error = fourth.error();
    }
  });
  session_.DeleteAuth();
  EXPECT_EQ(third_error, kAuthErrorCancelled);
  EXPECT_EQ(fourth_error, kAuthErrorCancelled);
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
    // Adds a user info for oidc.fake under the future API's mutex, so the signed-in user appears
    // already linked to the provider.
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
  // With the user info cleared, the link starts and stays pending at the idle browser until the
  // sign-out cancels it.
  EXPECT_EQ(link.status(), kFutureStatusPending);
  session_.auth()->SignOut();
  ASSERT_TRUE(WaitForFuture(link, 30000));
  EXPECT_EQ(link.error(), kAuthErrorCancelled);
}

}  // namespace
}  // namespace auth
}  // namespace firebase
