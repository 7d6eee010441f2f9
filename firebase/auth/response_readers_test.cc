/*
 * Tests the response readers on replies built the way the transport leaves them. Fill feeds in a
 * status line, a fixed Date header and a body, then marks the reply complete, so IsSuccessful(),
 * error_code() and server_time() all come from real parsing. Success cases check each copied field
 * and the expiries derived from server time. Malformed, error and transport-failure cases check
 * which AuthError comes out. ParseExpiresIn and the action-code mapping are checked with tables of
 * cases.
 */
#include "firebase/auth/response_readers.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/fake_auth_service.h"
#include "testing/log_capture.h"

namespace firebase {
namespace auth {
namespace {

using firebase::test::FakeAuthService;

// A reply as the transport leaves it: status line, Date header, body.
template <typename R>
void Fill(R* response, int status, const std::string& body) {
  // The reason phrase is a placeholder; the tests vary only the status code.
  std::string line = "HTTP/1.1 " + std::to_string(status) + " X\r\n";
  response->ProcessHeader(line.data(), line.size());
  std::string date = "Date: Tue, 14 Nov 2023 22:13:20 GMT\r\n";  // 1700000000
  response->ProcessHeader(date.data(), date.size());
  // The blank line ends the headers before the body is fed in.
  response->ProcessHeader("\r\n", 2);
  response->ProcessBody(body.data(), body.size());
  // Completion as after a finished transfer. The transport-failure test uses MarkFailed and
  // MarkNotSent instead.
  response->MarkCompleted();
}

TEST(ResponseReadersTest, SignInReplies) {
  SignUpNewUserResponse anonymous;
  // The helper's body has no e-mail, so the sign-up reads as anonymous. The refresh-tok token and
  // the 3600-second expiry expected below also come from this body.
  Fill(&anonymous, 200, FakeAuthService::SignInBody("u1", "tok"));
  AuthenticationResult result = ReadSignInResult(anonymous);
  ASSERT_EQ(result.error, kAuthErrorNone);
  EXPECT_EQ(result.user.uid, "u1");
  EXPECT_EQ(result.user.id_token, "tok");
  EXPECT_EQ(result.user.access_token, "tok");
  EXPECT_EQ(result.user.refresh_token, "refresh-tok");
  EXPECT_EQ(result.user.provider_id, "Firebase");
  // The 1700000000 comes from the Date header and the 3600 from the body's expiresIn.
  EXPECT_EQ(result.user.access_token_expiration_date, 1700000000 + 3600);
  EXPECT_TRUE(result.user.is_anonymous);

  SignUpNewUserResponse with_email;
  Fill(&with_email, 200, FakeAuthService::SignInBody("u1", "tok", "a@b.c"));
  EXPECT_FALSE(ReadSignInResult(with_email).user.is_anonymous);

  VerifyCustomTokenResponse custom;
  Fill(&custom, 200, FakeAuthService::SignInBody("u1", "tok"));
  // The body carries u1, yet the uid comes out empty. The user is not anonymous either, because
  // only the sign-up reader sets that flag.
  EXPECT_EQ(ReadSignInResult(custom).user.uid, "");
  EXPECT_FALSE(ReadSignInResult(custom).user.is_anonymous);
}

TEST(ResponseReadersTest, AssertionReplies) {
  VerifyAssertionResponse github;
  // rawUserInfo is a JSON string that holds an object. Its two keys make a profile of size 2, and
  // "login" supplies the GitHub user name.
  Fill(&github, 200,
       R"({"localId":"u","idToken":"t","providerId":"github.com",)"
       R"("rawUserInfo":"{\"login\":\"octo\",\"id\":5}"})");
  AuthenticationResult result = ReadSignInResult(github);
  ASSERT_EQ(result.error, kAuthErrorNone);
  EXPECT_EQ(result.info.provider_id, "github.com");
  EXPECT_EQ(result.info.user_name, "octo");
  EXPECT_EQ(result.info.profile.size(), 2u);

  // Each row gives a provider, a rawUserInfo text already escaped for embedding inside a JSON
  // string, the expected user name and the expected profile size.
  struct Case {
    const char* provider;
    const char* raw;
    const char* user_name;
    size_t profile_size;
  } cases[] = {
      {"twitter.com", R"({\"screen_name\":\"tw\"})", "tw", 1},
      {"twitter.com", R"({\"screen_name\":7})", "", 1},
      {"google.com", R"({\"login\":\"x\"})", "", 1},
      {"github.com", "", "", 0},
      {"github.com", "[1,2]", "", 0},
      {"github.com", "not json", "", 0},
  };
  for (const Case& c : cases) {
    VerifyAssertionResponse response;
    // The raw text is pasted between quotes. "[1,2]" and "not json" therefore reach the reader as
    // strings that do not parse to an object.
    Fill(&response, 200,
         std::string(R"({"idToken":"t","providerId":")") + c.provider +
             R"(","rawUserInfo":")" + c.raw + "\"}");
    AuthenticationResult r = ReadSignInResult(response);
    ASSERT_EQ(r.error, kAuthErrorNone) << c.raw;
    EXPECT_EQ(r.info.user_name, c.user_name) << c.raw;
    EXPECT_EQ(r.info.profile.size(), c.profile_size) << c.raw;
  }

  // Created before the read, so the error log for the array profile is captured.
  firebase::test::LogCapture log;
  VerifyAssertionResponse array_profile;
  Fill(&array_profile, 200, R"({"idToken":"t","rawUserInfo":"[1]"})");
  ReadSignInResult(array_profile);
  EXPECT_TRUE(log.Contains(kLogLevelError,
                           "Expected user profile from server response to "
                           "contain map as the root element"));

  VerifyAssertionResponse confirm;
  // A 200 reply with an e-mail still fails, because it asks for confirmation.
  Fill(&confirm, 200, R"({"needConfirmation":true,"email":"a@b.c"})");
  EXPECT_EQ(ReadSignInResult(confirm).error,
            kAuthErrorAccountExistsWithDifferentCredentials);
}

TEST(ResponseReadersTest, AccountInfoAndUpdate) {
  GetAccountInfoResponse account;
  // A full user plus fields the reader ignores (validSince, passwordUpdatedAt, kind). The
  // timestamps arrive both as text (lastLoginAt) and as a number (createdAt 5).
  Fill(&account, 200,
       R"({"users":[{"localId":"u","email":"a@b.c","displayName":"Ann",)"
       R"("photoUrl":"p","phoneNumber":"+1","emailVerified":true,)"
       R"("passwordHash":"x","lastLoginAt":"1700000001000","createdAt":5,)"
       R"("validSince":"1700000000","passwordUpdatedAt":1.7e12,)"
       R"("providerUserInfo":[{"providerId":"password","federatedId":"f",)"
       R"("email":"a@b.c","displayName":"D","photoUrl":"q",)"
       R"("phoneNumber":"+2"}]}],"kind":"x"})");
  GetAccountInfoResult info = ReadAccountInfo(account);
  ASSERT_EQ(info.error, kAuthErrorNone);
  EXPECT_EQ(info.user.uid, "u");
  EXPECT_EQ(info.user.email, "a@b.c");
  EXPECT_EQ(info.user.display_name, "Ann");
  EXPECT_EQ(info.user.photo_url, "p");
  EXPECT_EQ(info.user.phone_number, "+1");
  EXPECT_TRUE(info.user.is_email_verified);
  EXPECT_TRUE(info.user.has_email_password_credential);
  EXPECT_EQ(info.user.last_sign_in_timestamp, 1700000001000);
  EXPECT_EQ(info.user.creation_timestamp, 5);
  ASSERT_EQ(info.provider_data.size(), 1u);
  EXPECT_EQ(info.provider_data[0].uid, "f");
  EXPECT_EQ(info.provider_data[0].provider_id, "password");
  EXPECT_EQ(info.provider_data[0].display_name, "D");
  EXPECT_EQ(info.provider_data[0].photo_url, "q");
  EXPECT_EQ(info.provider_data[0].phone_number, "+2");

  SetAccountInfoResponse update;
  Fill(&update, 200,
       R"({"localId":"u","email":"n@b.c","idToken":"t2","refreshToken":"r2",)"
       R"("expiresIn":"60","providerUserInfo":[{"providerId":"google.com"}]})");
  SetAccountInfoResult updated = ReadSetAccountInfo(update);
  ASSERT_EQ(updated.error, kAuthErrorNone);
  EXPECT_EQ(updated.user.email, "n@b.c");
  EXPECT_EQ(updated.user.id_token, "t2");
  EXPECT_EQ(updated.user.refresh_token, "r2");
  // Server time 1700000000 plus expiresIn "60".
  EXPECT_EQ(updated.user.access_token_expiration_date, 1700000060);
  ASSERT_EQ(updated.provider_data.size(), 1u);

  SecureTokenResponse token;
  Fill(&token, 200,
       R"({"id_token":"t3","refresh_token":"r3","expires_in":"3600"})");
  SecureTokenResult refreshed = ReadSecureToken(token);
  ASSERT_EQ(refreshed.error, kAuthErrorNone);
  EXPECT_EQ(refreshed.id_token, "t3");
  EXPECT_EQ(refreshed.refresh_token, "r3");
  EXPECT_EQ(refreshed.expiry, 1700000000 + 3600);

  CreateAuthUriResponse uri;
  Fill(&uri, 200, R"({"allProviders":["password","google.com"]})");
  std::vector<std::string> providers;
  EXPECT_EQ(ReadProviders(uri, &providers), kAuthErrorNone);
  // The order of allProviders is kept.
  EXPECT_EQ(providers, (std::vector<std::string>{"password", "google.com"}));
}

// Replies that must not install anything.
TEST(ResponseReadersTest, MalformedRepliesFail) {
  // Captures the logs these replies produce; only the results are checked.
  firebase::test::LogCapture log;
  struct Case {
    int status;
    const char* body;
  } sign_in_cases[] = {
      {200, ""},
      {200, "{"},
      {200, "not json at all"},
      {200, R"({"localId":"u","idToken":""})"},
      {200, R"({"localId":"u"})"},
      {200, R"({"localId":["u"],"idToken":"t"})"},
      {200, R"({"idToken":{"a":1}})"},
      {500, "<html><body>Internal error</body></html>"},
      {400, R"({"error":{"code":400}})"},
      {302, ""},
  };
  // Every case must be unsuccessful: empty or unparsable bodies, an empty or missing idToken,
  // wrongly typed fields, and non-2xx statuses. Each one comes out as the generic
  // kAuthErrorFailure, with no uid copied.
  for (const Case& c : sign_in_cases) {
    VerifyPasswordResponse response;
    Fill(&response, c.status, c.body);
    EXPECT_FALSE(response.IsSuccessful()) << c.body;
    AuthenticationResult result = ReadSignInResult(response);
    EXPECT_EQ(result.error, kAuthErrorFailure) << c.status << " " << c.body;
    EXPECT_EQ(result.user.uid, "");
  }
  // No users, or a user without localId, fails at parse time. That is what lets ReadAccountInfo
  // read users.front() without a check.
  const char* account_cases[] = {"", "{}", R"({"users":[]})",
                                 R"({"users":[{"email":"a@b.c"}]})"};
  for (const char* body : account_cases) {
    GetAccountInfoResponse response;
    Fill(&response, 200, body);
    EXPECT_EQ(ReadAccountInfo(response).error, kAuthErrorFailure) << body;
  }
  SetAccountInfoResponse update;
  Fill(&update, 200, R"({"email":"a@b.c"})");
  // An update reply without its sign-in fields is rejected.
  EXPECT_EQ(ReadSetAccountInfo(update).error, kAuthErrorFailure);
  SecureTokenResponse token;
  Fill(&token, 200, R"({"refresh_token":"r"})");
  // A token reply without id_token is rejected.
  EXPECT_EQ(ReadSecureToken(token).error, kAuthErrorFailure);
  CreateAuthUriResponse uri;
  Fill(&uri, 200, "");
  std::vector<std::string> providers;
  // An empty body fails even here, unlike the empty-body reply type below.
  EXPECT_EQ(ReadProviders(uri, &providers), kAuthErrorFailure);

  // Success-only replies may be empty; a garbled one is still a failure.
  DeleteAccountResponse empty_ok;
  Fill(&empty_ok, 200, "");
  EXPECT_TRUE(empty_ok.IsSuccessful());
  GetOobConfirmationCodeResponse garbled;
  Fill(&garbled, 200, "{garbled");
  // Checked through error_code(), since this reply type is used here without a reader.
  EXPECT_EQ(garbled.error_code(), kAuthErrorFailure);
}

TEST(ResponseReadersTest, ErrorRepliesAndTransportFailures) {
  VerifyPasswordResponse wrong;
  Fill(&wrong, 400, FakeAuthService::ErrorBody(400, "INVALID_PASSWORD"));
  // A known server message maps to a specific error rather than the generic failure.
  EXPECT_EQ(ReadSignInResult(wrong).error, kAuthErrorWrongPassword);
  VerifyPasswordResponse key;
  Fill(&key, 400, FakeAuthService::ErrorBody(400, "Bad Request", "keyInvalid"));
  // The message is generic here, yet the reply still maps to kAuthErrorInvalidApiKey.
  EXPECT_EQ(key.error_code(), kAuthErrorInvalidApiKey);

  // What the transport leaves after a refused or dropped transfer.
  VerifyPasswordResponse failed;
  failed.set_status(0);
  failed.MarkFailed();
  // Status 0 on a failed transfer reports a network failure.
  EXPECT_EQ(failed.error_code(), kAuthErrorNetworkRequestFailed);
  VerifyPasswordResponse timed_out;
  timed_out.set_status(408);
  timed_out.MarkFailed();
  // A 408 that was marked failed is also a network failure, not an HTTP status mapping.
  EXPECT_EQ(timed_out.error_code(), kAuthErrorNetworkRequestFailed);
  // A request that was never sent.
  VerifyPasswordResponse not_sent;
  not_sent.MarkNotSent();
  // A request that was never sent gives the generic failure, not a network error.
  EXPECT_EQ(not_sent.error_code(), kAuthErrorFailure);
}

TEST(ResponseReadersTest, ExpiresIn) {
  struct Case {
    const char* text;
    int64_t seconds;
  } cases[] = {
      {"3600", 3600},
      {"", 0},
      {"  42", 42},
      {"+7", 7},
      {"-5", -5},
      {"12abc", 12},
      {"abc", 0},
      {"2147483647", 2147483647},
      {"2147483648", 0},
      {"-2147483648", -2147483648LL},
      {"99999999999999999999999", 0},
  };
  // Traces ParseExpiresIn on each row. Blanks and a "+" are skipped, trailing text after the
  // digits is ignored, and text with no digits gives 0. "2147483648" is just outside the range,
  // while "-2147483648" is just inside it.
  for (const Case& c : cases) {
    EXPECT_EQ(ParseExpiresIn(c.text), c.seconds) << c.text;
  }
}

// The operation of each request type, and which address is which: for a
// change of address the new one is the e-mail.
TEST(ResponseReadersTest, ActionCodeReplies) {
  const struct {
    std::string body;
    ActionCodeOperation operation;
    const char* email;
    const char* previous_email;
  } cases[] = {
      {R"({"requestType":"PASSWORD_RESET","email":"a@b.c"})",
       kActionCodeOperationPasswordReset, "a@b.c", ""},
      {R"({"requestType":"VERIFY_EMAIL","email":"a@b.c"})",
       kActionCodeOperationVerifyEmail, "a@b.c", ""},
      {R"({"requestType":"RECOVER_EMAIL","email":"old@b.c",)"
       R"("newEmail":"new@b.c"})",
       kActionCodeOperationRecoverEmail, "old@b.c", "new@b.c"},
      {R"({"requestType":"EMAIL_SIGNIN"})", kActionCodeOperationEmailSignIn, "",
       ""},
      {R"({"requestType":"VERIFY_AND_CHANGE_EMAIL","email":"old@b.c",)"
       R"("newEmail":"new@b.c"})",
       kActionCodeOperationVerifyAndChangeEmail, "new@b.c", "old@b.c"},
      {R"({"requestType":"REVERT_SECOND_FACTOR_ADDITION","email":"a@b.c"})",
       kActionCodeOperationRevertSecondFactorAddition, "a@b.c", ""},
      {R"({"requestType":"SOMETHING_NEW","email":"a@b.c"})",
       kActionCodeOperationUnknown, "a@b.c", ""},
      {R"({"email":"a@b.c"})", kActionCodeOperationUnknown, "a@b.c", ""},
  };
  // RECOVER_EMAIL keeps "email" as the e-mail and "newEmail" as the previous one, the reverse of
  // VERIFY_AND_CHANGE_EMAIL. An unknown or missing requestType still succeeds.
  for (const auto& c : cases) {
    ResetPasswordResponse response;
    Fill(&response, 200, c.body);
    ActionCodeInfo info;
    ASSERT_EQ(ReadActionCodeInfo(response, &info), kAuthErrorNone) << c.body;
    EXPECT_EQ(info.operation, c.operation) << c.body;
    EXPECT_EQ(info.email, c.email) << c.body;
    EXPECT_EQ(info.previous_email, c.previous_email) << c.body;
  }
  ResetPasswordResponse expired;
  Fill(&expired, 400, FakeAuthService::ErrorBody(400, "EXPIRED_OOB_CODE"));
  ActionCodeInfo info;
  // The reply fails, and info keeps the reset state that ReadActionCodeInfo writes before it
  // checks success.
  EXPECT_EQ(ReadActionCodeInfo(expired, &info), kAuthErrorExpiredActionCode);
  EXPECT_EQ(info.operation, kActionCodeOperationUnknown);
}

TEST(ResponseReadersTest, EmailLinkRepliesTellANewUser) {
  // Both values run through the same body, which shows the flag is copied rather than defaulted.
  for (bool is_new : {true, false}) {
    EmailLinkSignInResponse response;
    Fill(&response, 200,
         std::string(R"({"localId":"u","idToken":"t","refreshToken":"r",)") +
             R"("expiresIn":"3600","email":"a@b.c","isNewUser":)" +
             (is_new ? "true" : "false") + "}");
    AuthenticationResult result = ReadSignInResult(response);
    ASSERT_EQ(result.error, kAuthErrorNone);
    EXPECT_EQ(result.info.is_new_user, is_new);
    EXPECT_EQ(result.user.uid, "u");
    // The reply carries an e-mail, and in any case only the sign-up reader sets the anonymous
    // flag.
    EXPECT_FALSE(result.user.is_anonymous);
  }
}

}  // namespace
}  // namespace auth
}  // namespace firebase
