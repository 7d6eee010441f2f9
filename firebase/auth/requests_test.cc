/*
 * Builds each kind of auth REST request against a shared test App and checks the URL, HTTP method,
 * headers and JSON or form body it produces. The helpers Keys, Member and Header pull member
 * names, single members and header values out of a built request, which keeps the expectations
 * short. RequestsTest clears the emulator environment variables before and after every test, and
 * only the emulator tests set them, so the tests do not depend on their order. Service hosts,
 * emulator settings and locales are set before a request is constructed, because the URL and
 * headers are fixed when the request is built.
 */
#include "firebase/auth/requests.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "firebase/app/app.h"
#include "firebase/auth/auth.h"
#include "firebase/auth/credential.h"
#include "firebase/auth/service_hosts.h"
#include "firebase/util/variant_json.h"
#include "testing/heartbeat_controller_peer.h"
#include "testing/log_capture.h"
#include "testing/memory_user_store.h"
#include "testing/test_apps.h"

namespace firebase {
namespace auth {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Base of each relying-party URL under the default hosts; each endpoint appends its method name
// and the key query, e.g. verifyPassword?key=AIza-key_1.
const char kRelyingParty[] =
    "https://www.googleapis.com/identitytoolkit/v3/relyingparty/";

// The top-level member names of a JSON body, in order.
std::vector<std::string> Keys(const std::string& body) {
  std::vector<std::string> keys;
  std::regex key("\"([A-Za-z]+)\"\\s*:");
  for (auto it = std::sregex_iterator(body.begin(), body.end(), key);
       it != std::sregex_iterator(); ++it) {
    // Group 1 is the name without its quotes.
    keys.push_back((*it)[1]);
  }
  return keys;
}

// Parses the request's JSON body into a Variant and returns the named member, or a null Variant
// when it is absent, so tests can check absence with is_null().
Variant Member(const AuthRequest& request, const char* name) {
  Variant body = JsonToVariant(request.post_fields().c_str());
  auto it = body.map().find(Variant(name));
  return it != body.map().end() ? it->second : Variant();
}

// Returns a pointer into the request's header map, or nullptr when the header is absent, so tests
// can assert both a header's value and its absence.
const std::string* Header(const AuthRequest& request, const char* name) {
  auto it = request.headers().find(name);
  return it != request.headers().end() ? &it->second : nullptr;
}

class RequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared so a request built here targets the real hosts unless the test itself turns the
    // emulator on.
    unsetenv("USE_AUTH_EMULATOR");
    unsetenv("AUTH_EMULATOR_PORT");
    AppOptions options = firebase::test::RequiredAppOptions();
    options.set_api_key("AIza-key_1");
    // The App is looked up by name first, so it is created once and reused by later tests in the
    // process; the key in options only takes effect on creation.
    app_ = App::GetInstance("requests_test");
    if (app_ == nullptr) app_ = App::Create(options, "requests_test");
    ASSERT_NE(app_, nullptr);
  }
  void TearDown() override {
    // Cleared again so a test that set the emulator variables does not pass them on to the next
    // test.
    unsetenv("USE_AUTH_EMULATOR");
    unsetenv("AUTH_EMULATOR_PORT");
  }
  App& app() { return *app_; }

  // An Auth made here keeps its user in memory, not in a credential store.
  firebase::test::MemoryUserStore store_;
  // The fixture never deletes this App, so the same named instance serves every test.
  App* app_ = nullptr;
};

// Walks the plain request types: each one's endpoint under the key, and the member names its body
// carries, in the expected order.
TEST_F(RequestsTest, UrlsAndBodiesOfEveryRequest) {
  const char* key = "AIza-key_1";
  VerifyPasswordRequest password(app(), key, "a@b.c", "pw");
  EXPECT_EQ(password.url(),
            std::string(kRelyingParty) + "verifyPassword?key=AIza-key_1");
  EXPECT_EQ(password.method(), "POST");
  EXPECT_EQ(*Header(password, "Content-Type"), "application/json");
  EXPECT_THAT(Keys(password.post_fields()),
              ElementsAre("email", "password", "returnSecureToken"));
  // returnSecureToken is sent as a JSON boolean true, not as a string.
  EXPECT_TRUE(Member(password, "returnSecureToken").bool_value());

  GetAccountInfoRequest account(app(), key, "tok");
  EXPECT_EQ(account.url(),
            std::string(kRelyingParty) + "getAccountInfo?key=AIza-key_1");
  EXPECT_THAT(Keys(account.post_fields()), ElementsAre("idToken"));

  DeleteAccountRequest remove(app(), key);
  EXPECT_EQ(remove.url(),
            std::string(kRelyingParty) + "deleteAccount?key=AIza-key_1");
  // DeleteAccount starts with an empty body; after SetIdToken, post_fields carries the idToken
  // member.
  EXPECT_THAT(Keys(remove.post_fields()), IsEmpty());
  remove.SetIdToken("tok");
  EXPECT_THAT(Keys(remove.post_fields()), ElementsAre("idToken"));

  // Token refresh uses the secure-token host instead of the relying party, and grantType is fixed
  // to refresh_token.
  SecureTokenRequest token(app(), key, "refresh");
  EXPECT_EQ(token.url(),
            "https://securetoken.googleapis.com/v1/token?key=AIza-key_1");
  EXPECT_THAT(Keys(token.post_fields()),
              ElementsAre("grantType", "refreshToken"));
  EXPECT_EQ(Member(token, "grantType").string_view(), "refresh_token");

  // SignUpRequest targets the v1 accounts host, unlike SignUpNewUserRequest below, which uses the
  // relying party.
  SignUpRequest sign_up(app(), key, "a@b.c", "pw");
  EXPECT_EQ(sign_up.url(),
            "https://identitytoolkit.googleapis.com/v1/accounts:signUp?key="
            "AIza-key_1");
  EXPECT_THAT(Keys(sign_up.post_fields()),
              ElementsAre("email", "password", "returnSecureToken"));

  SignUpNewUserRequest anonymous(app(), key);
  EXPECT_EQ(anonymous.url(),
            std::string(kRelyingParty) + "signupNewUser?key=AIza-key_1");
  EXPECT_THAT(Keys(anonymous.post_fields()), ElementsAre("returnSecureToken"));
  // With an empty fifth argument, the body has the same three members as the e-mail sign-up above,
  // so the empty text adds no member.
  SignUpNewUserRequest new_user(app(), key, "a@b.c", "pw", "");
  EXPECT_THAT(Keys(new_user.post_fields()),
              ElementsAre("email", "password", "returnSecureToken"));

  CreateAuthUriRequest uri(app(), key, "a@b.c");
  EXPECT_EQ(uri.url(),
            std::string(kRelyingParty) + "createAuthUri?key=AIza-key_1");
  EXPECT_THAT(Keys(uri.post_fields()),
              ElementsAre("identifier", "continueUri"));
  EXPECT_EQ(Member(uri, "continueUri").string_view(), "http://localhost");

  VerifyCustomTokenRequest custom(app(), key, "jwt");
  EXPECT_EQ(custom.url(),
            std::string(kRelyingParty) + "verifyCustomToken?key=AIza-key_1");
  // Here returnSecureToken comes before token in the expected order.
  EXPECT_THAT(Keys(custom.post_fields()),
              ElementsAre("returnSecureToken", "token"));
}

// Every field of the settings reaches the e-mail request under its own
// name; empty texts and false flags are left out, as nothing given.
TEST_F(RequestsTest, EmailActionsCarryTheirSettings) {
  const char* key = "k";
  ActionCodeSettings settings;
  settings.url = "https://example.com/done?x=1";
  settings.dynamic_link_domain = "example.page.link";
  settings.handle_code_in_app = true;
  settings.ios_bundle_id = "com.example.ios";
  settings.android_package_name = "com.example.android";
  settings.android_install_app = true;
  settings.android_minimum_version = "12";
  settings.link_domain = "links.example.com";
  // The body names the settings use, in the order they are expected to follow each request's own
  // members.
  const std::vector<std::string> settings_keys = {
      "continueUrl",           "dynamicLinkDomain",  "canHandleCodeInApp",
      "iOSBundleId",           "androidPackageName", "androidInstallApp",
      "androidMinimumVersion", "linkDomain"};
  // Appends the settings names to a request's own names, e.g. {"requestType"} becomes requestType,
  // continueUrl, dynamicLinkDomain, and so on through linkDomain.
  auto with = [&](std::vector<std::string> keys) {
    keys.insert(keys.end(), settings_keys.begin(), settings_keys.end());
    return keys;
  };
  // One row per builder; each factory returns an owned request, and the unique_ptr keeps it alive
  // for the loop.
  const struct {
    const char* what;
    std::unique_ptr<GetOobConfirmationCodeRequest> request;
    std::vector<std::string> keys;
    const char* request_type;
  } cases[] = {
      {"password reset",
       GetOobConfirmationCodeRequest::ForPasswordReset(app(), key, "a@b.c",
                                                       nullptr, &settings),
       with({"email", "requestType"}), "PASSWORD_RESET"},
      {"verification",
       GetOobConfirmationCodeRequest::ForEmailVerification(app(), key, nullptr,
                                                           &settings),
       with({"requestType"}), "VERIFY_EMAIL"},
      {"change of address",
       GetOobConfirmationCodeRequest::ForVerifyAndChangeEmail(
           app(), key, "n@b.c", nullptr, &settings),
       with({"requestType", "newEmail"}), "VERIFY_AND_CHANGE_EMAIL"},
      {"sign-in link",
       GetOobConfirmationCodeRequest::ForEmailSignIn(app(), key, "a@b.c",
                                                     settings, "fr"),
       with({"email", "requestType"}), "EMAIL_SIGNIN"},
  };
  // Each row checks the shared endpoint, its exact member order and its requestType, and that
  // settings values arrive unchanged, including the query in the continue URL.
  for (const auto& c : cases) {
    EXPECT_EQ(c.request->url(),
              std::string(kRelyingParty) + "getOobConfirmationCode?key=k")
        << c.what;
    EXPECT_EQ(Keys(c.request->post_fields()), c.keys) << c.what;
    EXPECT_EQ(Member(*c.request, "requestType").string_view(), c.request_type);
    EXPECT_EQ(Member(*c.request, "continueUrl").string_view(),
              "https://example.com/done?x=1");
    EXPECT_EQ(Member(*c.request, "linkDomain").string_view(),
              "links.example.com");
    EXPECT_TRUE(Member(*c.request, "canHandleCodeInApp").bool_value());
  }
  // Only the sign-in link row was given a locale, and it arrives as the X-Firebase-Locale header.
  EXPECT_EQ(*Header(*cases[3].request, "X-Firebase-Locale"), "fr");

  // With just a URL, the other settings are empty or false and add no members, so only continueUrl
  // follows the request's own members.
  ActionCodeSettings url_only;
  url_only.url = "https://example.com";
  auto reset = GetOobConfirmationCodeRequest::ForPasswordReset(
      app(), key, "a@b.c", nullptr, &url_only);
  EXPECT_THAT(Keys(reset->post_fields()),
              ElementsAre("email", "requestType", "continueUrl"));
}

TEST_F(RequestsTest, ActionCodeAndRevocationRequests) {
  const char* key = "k";
  // A null new password leaves newPassword out, so this request sends only the code.
  ResetPasswordRequest check(app(), key, "code-1", nullptr);
  EXPECT_EQ(check.url(), std::string(kRelyingParty) + "resetPassword?key=k");
  EXPECT_THAT(Keys(check.post_fields()), ElementsAre("oobCode"));
  ResetPasswordRequest reset(app(), key, "code-1", "n3w-pw");
  EXPECT_THAT(Keys(reset.post_fields()), ElementsAre("oobCode", "newPassword"));

  // Applying an action code sends the code with no idToken member, for which Member yields a null
  // Variant.
  auto apply = SetAccountInfoRequest::ForActionCode(app(), key, "code-2");
  EXPECT_EQ(apply->url(), std::string(kRelyingParty) + "setAccountInfo?key=k");
  EXPECT_EQ(Member(*apply, "oobCode").string_view(), "code-2");
  EXPECT_TRUE(Member(*apply, "idToken").is_null());

  EmailLinkSignInRequest link(app(), key, "a@b.c", "code-3");
  EXPECT_EQ(link.url(), std::string(kRelyingParty) + "emailLinkSignin?key=k");
  EXPECT_THAT(Keys(link.post_fields()), ElementsAre("email", "oobCode"));
  // Setting the id token afterwards adds it, and the expected order places it between email and
  // oobCode.
  link.SetIdToken("tok");
  EXPECT_THAT(Keys(link.post_fields()),
              ElementsAre("email", "idToken", "oobCode"));

  // The arguments are provider id, token type and token, in that order, as the member checks below
  // show; the request goes to the v2 accounts host.
  RevokeTokenRequest revoke(app(), key, "apple.com", "CODE", "auth-code");
  EXPECT_EQ(revoke.url(),
            "https://identitytoolkit.googleapis.com/v2/accounts:revokeToken"
            "?key=k");
  revoke.SetIdToken("tok");
  EXPECT_THAT(Keys(revoke.post_fields()),
              ElementsAre("idToken", "providerId", "token", "tokenType"));
  EXPECT_EQ(Member(revoke, "providerId").string_view(), "apple.com");
  EXPECT_EQ(Member(revoke, "tokenType").string_view(), "CODE");
  EXPECT_EQ(Member(revoke, "token").string_view(), "auth-code");
}

TEST_F(RequestsTest, HeartbeatHeadersNeverOnTokenRefresh) {
  // A fresh app's heartbeat payload waits for the first request that may
  // carry it.
  std::unique_ptr<App> fresh(App::Create(firebase::test::RequiredAppOptions(),
                                         "requests_heartbeat_test"));
  // Today recorded before the first request asks for it, which waits for
  // the file only briefly.
  heartbeat::HeartbeatControllerPeer::WaitForJobs(
      *fresh->GetHeartbeatController());
  // A token refresh carries neither heartbeat header, even though a payload is waiting.
  SecureTokenRequest token(*fresh, "k", "refresh");
  EXPECT_EQ(Header(token, "x-firebase-client"), nullptr);
  EXPECT_EQ(Header(token, "X-Firebase-GMPID"), nullptr);
  // The next ordinary request does carry them; the expected GMPID value is app.
  VerifyPasswordRequest password(*fresh, "k", "a", "b");
  ASSERT_NE(Header(password, "x-firebase-client"), nullptr);
  EXPECT_EQ(*Header(password, "X-Firebase-GMPID"), "app");
}

TEST_F(RequestsTest, OobAndAccountUpdateBuilders) {
  const char* key = "k";
  // This overload takes a locale instead of settings: the body holds only email and requestType,
  // and the locale becomes a header.
  auto reset = GetOobConfirmationCodeRequest::ForPasswordReset(app(), key,
                                                               "a@b.c", "fr");
  EXPECT_EQ(reset->url(),
            std::string(kRelyingParty) + "getOobConfirmationCode?key=k");
  EXPECT_THAT(Keys(reset->post_fields()), ElementsAre("email", "requestType"));
  EXPECT_EQ(Member(*reset, "requestType").string_view(), "PASSWORD_RESET");
  EXPECT_EQ(*Header(*reset, "X-Firebase-Locale"), "fr");

  auto verify =
      GetOobConfirmationCodeRequest::ForEmailVerification(app(), key, nullptr);
  EXPECT_EQ(Member(*verify, "requestType").string_view(), "VERIFY_EMAIL");
  // A null locale adds no locale header.
  EXPECT_EQ(Header(*verify, "X-Firebase-Locale"), nullptr);
  auto change = GetOobConfirmationCodeRequest::ForVerifyAndChangeEmail(
      app(), key, "new@b.c", nullptr);
  EXPECT_THAT(Keys(change->post_fields()),
              ElementsAre("requestType", "newEmail"));

  // An empty display name asks for it to be cleared: displayName is left out and DISPLAY_NAME is
  // listed under deleteAttribute, while the null photo URL is left untouched.
  auto clear_name =
      SetAccountInfoRequest::ForProfileUpdate(app(), key, "", nullptr);
  EXPECT_EQ(clear_name->url(),
            std::string(kRelyingParty) + "setAccountInfo?key=k");
  EXPECT_THAT(Keys(clear_name->post_fields()),
              ElementsAre("returnSecureToken", "deleteAttribute"));
  EXPECT_EQ(clear_name->application_data()->deleteAttribute,
            std::vector<std::string>{"DISPLAY_NAME"});
  // An empty photo URL is cleared the same way, while the given name is still sent.
  auto clear_photo =
      SetAccountInfoRequest::ForProfileUpdate(app(), key, "Ann", "");
  EXPECT_THAT(
      Keys(clear_photo->post_fields()),
      ElementsAre("displayName", "returnSecureToken", "deleteAttribute"));
  EXPECT_EQ(clear_photo->application_data()->deleteAttribute,
            std::vector<std::string>{"PHOTO_URL"});
  auto clear_both = SetAccountInfoRequest::ForProfileUpdate(app(), key, "", "");
  // Clearing both lists DISPLAY_NAME before PHOTO_URL.
  EXPECT_EQ(clear_both->application_data()->deleteAttribute,
            (std::vector<std::string>{"DISPLAY_NAME", "PHOTO_URL"}));
  // Unlinking names the provider under deleteProvider.
  auto unlink = SetAccountInfoRequest::ForUnlink(app(), key, "google.com");
  EXPECT_THAT(Keys(unlink->post_fields()),
              ElementsAre("returnSecureToken", "deleteProvider"));
  auto password =
      SetAccountInfoRequest::ForPasswordUpdate(app(), key, "pw", "de");
  EXPECT_EQ(*Header(*password, "X-Firebase-Locale"), "de");
  // Without a locale argument, no locale header is set.
  auto email = SetAccountInfoRequest::ForEmailUpdate(app(), key, "x@y.z");
  EXPECT_EQ(Header(*email, "X-Firebase-Locale"), nullptr);
  EXPECT_THAT(Keys(email->post_fields()),
              ElementsAre("email", "returnSecureToken"));
}

TEST_F(RequestsTest, AssertionBodiesAreFormEncoded) {
  // postBody is a form-encoded string inside the JSON body: providerId first, then the token
  // fields; the characters -, _, ~ and . pass through unescaped.
  auto google = VerifyAssertionRequest::FromAccessToken(
      app(), "k", kProviderIdGoogle, "ya29.a0-B_c~d", nullptr);
  EXPECT_EQ(google->post_body(),
            "providerId=google.com&access_token=ya29.a0-B_c~d");
  // requestUri is set to the request's own URL.
  EXPECT_EQ(google->application_data()->requestUri, google->url());
  EXPECT_EQ(google->url(),
            std::string(kRelyingParty) + "verifyAssertion?key=k");
  EXPECT_THAT(Keys(google->post_fields()),
              ElementsAre("returnSecureToken", "requestUri", "postBody"));

  // A nonce, when given, is appended after id_token.
  auto with_nonce = VerifyAssertionRequest::FromIdToken(
      app(), "k", "oidc.example", "eyJ.eyJ.sig", "n0nce");
  EXPECT_EQ(with_nonce->post_body(),
            "providerId=oidc.example&id_token=eyJ.eyJ.sig&nonce=n0nce");

  // A token with a secret sends both, with the secret under oauth_token_secret.
  auto twitter = VerifyAssertionRequest::FromAccessTokenAndSecret(
      app(), "k", kProviderIdTwitter, "tok", "sec");
  EXPECT_EQ(twitter->post_body(),
            "providerId=twitter.com&access_token=tok&oauth_token_secret=sec");

  // A value cannot add fields or break the assertion.
  auto hostile = VerifyAssertionRequest::FromAccessToken(
      app(), "k", kProviderIdFacebook, "a+b&providerId=evil=%", nullptr);
  // Each of + & = % in the value is percent-encoded (a+b&providerId=evil=% becomes
  // a%2Bb%26providerId%3Devil%3D%25), so the whole text stays a single access_token value.
  EXPECT_EQ(hostile->post_body(),
            "providerId=facebook.com&access_token=a%2Bb%26providerId%3Devil%3D"
            "%25");
}

// The key is percent-encoded before it enters the query: k&x=1#f becomes k%26x%3D1%23f, so it
// stays one key parameter with no fragment.
TEST_F(RequestsTest, ApiKeyIsPercentEncodedInUrls) {
  VerifyPasswordRequest request(app(), "k&x=1#f", "a", "b");
  EXPECT_EQ(request.url(),
            std::string(kRelyingParty) + "verifyPassword?key=k%26x%3D1%23f");
}

// Each null argument is logged as an error and its member is left out rather than sent as null; a
// null API key is logged at assert level and leaves the URL empty.
TEST_F(RequestsTest, MissingArgumentsAreLoggedAndLeftOut) {
  firebase::test::LogCapture log;
  VerifyCustomTokenRequest custom(app(), "k", nullptr);
  // Only returnSecureToken remains when the custom token is null.
  EXPECT_THAT(Keys(custom.post_fields()), ElementsAre("returnSecureToken"));
  GetAccountInfoRequest account(app(), "k", nullptr);
  auto reset = GetOobConfirmationCodeRequest::ForPasswordReset(
      app(), "k", nullptr, nullptr);
  SecureTokenRequest token(app(), "k", nullptr);
  VerifyPasswordRequest password(app(), "k", nullptr, nullptr);
  CreateAuthUriRequest uri(app(), "k", nullptr);
  auto assertion = VerifyAssertionRequest::FromIdToken(app(), "k", nullptr,
                                                       nullptr, nullptr);
  for (const char* text :
       {"No token given.", "No id token given.", "No email token given.",
        "No refresh token given", "No email given", "No password given",
        "No identifier given.", "No provider id given", "No id token given"}) {
    EXPECT_TRUE(log.Contains(kLogLevelError, text)) << text;
  }
  VerifyPasswordRequest no_key(app(), nullptr, "a", "b");
  EXPECT_TRUE(log.Contains(kLogLevelAssert, "api_key"));
  EXPECT_EQ(no_key.url(), "");
}

TEST_F(RequestsTest, TextThatIsNotUtf8MakesTheRequestUnsendable) {
  firebase::test::LogCapture log;
  VerifyPasswordRequest request(app(), "k", "\xff\xfe@b.c", "pw");
  // Text that is not valid UTF-8 marks the body invalid without logging at assert level.
  EXPECT_FALSE(request.body_valid());
  EXPECT_FALSE(log.Contains(kLogLevelAssert, "generate_status"));
  // Correcting application_data and calling UpdatePostFields rebuilds the body from it, which
  // makes the body valid again.
  request.application_data()->email = "a@b.c";
  request.UpdatePostFields();
  EXPECT_TRUE(request.body_valid());
}

TEST_F(RequestsTest, EnvironmentSelectsTheEmulator) {
  // Any value, even an empty one, turns the emulator on; the default address is localhost:9099,
  // and the real host and path follow it in the URL.
  setenv("USE_AUTH_EMULATOR", "", 1);
  firebase::test::LogCapture log;
  VerifyPasswordRequest request(app(), "k", "a", "b");
  EXPECT_EQ(request.url(),
            "http://localhost:9099/www.googleapis.com/identitytoolkit/v3/"
            "relyingparty/verifyPassword?key=k");
  // The switch to plain http is logged with a message that mentions unencrypted.
  EXPECT_TRUE(log.ContainsFragment("unencrypted"));

  // The two requests off the relying-party host follow the emulator too.
  setenv("AUTH_EMULATOR_PORT", "8123", 1);
  SignUpRequest sign_up(app(), "k", "a", "b");
  EXPECT_EQ(sign_up.url(),
            "http://localhost:8123/identitytoolkit.googleapis.com/v1/"
            "accounts:signUp?key=k");
  SecureTokenRequest token(app(), "k", "r");
  EXPECT_EQ(token.url(),
            "http://localhost:8123/securetoken.googleapis.com/v1/token?key=k");

  // Each bad port falls back to 9099 and is logged: 0 and 65536 are out of range, 80a has trailing
  // text, -1 is negative, and the leading space and the empty value are not plain digits.
  for (const char* bad : {"0", "65536", "80a", "-1", " 80", ""}) {
    setenv("AUTH_EMULATOR_PORT", bad, 1);
    // Cleared for each value, so each fallback must log its own message.
    log.Clear();
    VerifyPasswordRequest fallback(app(), "k", "a", "b");
    EXPECT_EQ(fallback.env_emulator_address(), "localhost:9099") << bad;
    EXPECT_TRUE(log.ContainsFragment("AUTH_EMULATOR_PORT is not a port"))
        << bad;
  }
}

TEST_F(RequestsTest, WithoutEmulatorTheEnvironmentIsOnlyNoted) {
  firebase::test::LogCapture log;
  VerifyPasswordRequest request(app(), "k", "a", "b");
  // With no emulator variable, the request only logs an info line, and the emulator address stays
  // empty.
  EXPECT_TRUE(log.Contains(kLogLevelInfo, "USE_AUTH_EMULATOR not set."));
  EXPECT_EQ(request.env_emulator_address(), "");
}

TEST_F(RequestsTest, UseEmulatorWinsAndWarnsOncePerAuth) {
  setenv("USE_AUTH_EMULATOR", "1", 1);
  firebase::test::LogCapture log;
  Auth* auth = Auth::GetAuth(app_);
  {
    // Two requests under one Auth with the emulator variable set produce a single unencrypted
    // warning between them.
    VerifyPasswordRequest first(app(), "k", "a", "b");
    VerifyPasswordRequest second(app(), "k", "a", "b");
  }
  int warnings = 0;
  for (const std::string& line : log.messages(kLogLevelWarning)) {
    if (line.find("unencrypted") != std::string::npos) ++warnings;
  }
  EXPECT_EQ(warnings, 1);
  // An address given to UseEmulator takes precedence over the environment for requests built
  // afterwards.
  auth->UseEmulator("10.0.0.5", 8080);
  VerifyPasswordRequest request(app(), "k", "a", "b");
  // rfind with start 0 can only match at position 0, so this checks the URL's prefix.
  EXPECT_EQ(request.url().rfind("http://10.0.0.5:8080/www.googleapis.com/", 0),
            0u)
      << request.url();
  delete auth;
}

TEST_F(RequestsTest, HostsAreSettings) {
  // The process-wide hosts are saved so they can be put back after the test.
  ServiceHosts saved = GetServiceHosts();
  ServiceHosts hosts;
  hosts.relying_party = "rp.test";
  hosts.accounts = "accounts.test";
  hosts.secure_token = "token.test";
  SetServiceHosts(hosts);
  VerifyPasswordRequest password(app(), "k", "a", "b");
  SignUpRequest sign_up(app(), "k", "a", "b");
  SecureTokenRequest token(app(), "k", "r");
  // Restored before the checks: each URL was fixed when its request was built, so the test hosts
  // still appear in it.
  SetServiceHosts(saved);
  // Only the host is replaced; each endpoint keeps its path.
  EXPECT_EQ(password.url(),
            "https://rp.test/identitytoolkit/v3/relyingparty/"
            "verifyPassword?key=k");
  EXPECT_EQ(sign_up.url(), "https://accounts.test/v1/accounts:signUp?key=k");
  EXPECT_EQ(token.url(), "https://token.test/v1/token?key=k");
}

}  // namespace
}  // namespace auth
}  // namespace firebase
