/*
 * Checks the error tables through their public accessors and lookups: the row counts, that no
 * service string or error value appears twice, the default messages of chosen values, and the
 * rules of MapServiceError. The rules are exercised on sample replies grouped by the step that
 * decides each one.
 */
#include "firebase/auth/auth_error.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace firebase {
namespace auth {
namespace {

TEST(AuthErrorTest, TablesHoldEachEntryOnce) {
  // 45 strings of the service plus INVALID_LOGIN_CREDENTIALS,
  // INVALID_REFRESH_TOKEN, six of the e-mail actions and two of phone
  // verification; 57 messages.
  EXPECT_EQ(ServiceErrorStrings().size(), 55u);
  EXPECT_EQ(AuthErrorMessages().size(), 57u);
  // A false second member from insert means the text was already seen; since lookups take the
  // first match, a repeated text would leave its later row unreachable.
  std::set<std::string> texts;
  for (const ServiceErrorString& row : ServiceErrorStrings()) {
    EXPECT_TRUE(texts.insert(row.text).second) << row.text;
    // The round trip proves each row is the one the exact lookup returns for its own text.
    EXPECT_EQ(AuthErrorFromServiceString(row.text), row.error) << row.text;
  }
  std::set<int> values;
  for (const AuthErrorMessage& row : AuthErrorMessages()) {
    // AuthError converts to int for the set key and for the failure output; a repeated value would
    // make its later message unreachable through GetAuthErrorMessage.
    EXPECT_TRUE(values.insert(row.error).second) << row.error;
    // Non-empty, so an empty return from GetAuthErrorMessage can only mean that the value has no
    // row.
    EXPECT_STRNE(row.message, "");
  }
}

TEST(AuthErrorTest, DefaultMessages) {
  EXPECT_STREQ(GetAuthErrorMessage(kAuthErrorFailure),
               "An internal error has occurred.");
  EXPECT_STREQ(GetAuthErrorMessage(kAuthErrorInvalidCustomToken),
               "The custom token format is incorrect. Please check the "
               "documentation.");
  // Compares contents, not pointers; both values share kUserTokenMessage.
  EXPECT_STREQ(GetAuthErrorMessage(kAuthErrorInvalidUserToken),
               GetAuthErrorMessage(kAuthErrorUserTokenExpired));
  // Values the enum declares but the message table leaves out.
  for (AuthError none : {kAuthErrorNone, kAuthErrorUnimplemented,
                         kAuthErrorCancelled, kAuthErrorTenantIdMismatch}) {
    EXPECT_STREQ(GetAuthErrorMessage(none), "") << none;
  }
}

// Each case runs the whole rule chain. The reason is left empty except where a rule reads it.
// Expectations such as kAuthErrorFailure for "Bad Request" with reason "other" show a rule that
// needs both parts not firing.
TEST(AuthErrorTest, MappingRulesInOrder) {
  struct Case {
    const char* message;
    const char* reason;
    AuthError expected;
  } cases[] = {
      {"EMAIL_NOT_FOUND", "", kAuthErrorUserNotFound},
      {"PASSWORD_LOGIN_DISABLED", "", kAuthErrorOperationNotAllowed},
      {"INVALID_LOGIN_CREDENTIALS", "", kAuthErrorInvalidCredential},
      {"INVALID_REFRESH_TOKEN", "", kAuthErrorInvalidUserToken},
      {"MISSING_OOB_CODE", "", kAuthErrorInvalidActionCode},
      {"MISSING_NEW_EMAIL", "", kAuthErrorMissingEmail},
      {"INVALID_CONTINUE_URI : ((expected an absolute URI with valid scheme "
       "and host))",
       "", kAuthErrorInvalidContinueUri},
      {"UNAUTHORIZED_DOMAIN : Domain not allowlisted by project", "",
       kAuthErrorUnauthorizedDomain},
      {"RESET_PASSWORD_EXCEED_LIMIT", "", kAuthErrorTooManyRequests},
      {"CAPTCHA_CHECK_FAILED : Recaptcha verification failed - EXPIRED", "",
       kAuthErrorCaptchaCheckFailed},
      {"MISSING_APP_CREDENTIAL", "", kAuthErrorMissingAppCredential},
      // The service's word for a wrong reCAPTCHA token is the app's.
      {"INVALID_APP_CREDENTIAL", "", kAuthErrorAppNotAuthorized},
      {"INVALID_SESSION_INFO", "", kAuthErrorInvalidVerificationId},
      {"INVALID_CODE", "", kAuthErrorInvalidVerificationCode},
      {"SESSION_EXPIRED", "", kAuthErrorSessionExpired},
      {"INVALID_PHONE_NUMBER : Invalid format.", "",
       kAuthErrorInvalidPhoneNumber},
      {"QUOTA_EXCEEDED : Exceeded quota.", "", kAuthErrorQuotaExceeded},
      {"INVALID_EMAIL : The email provided does not match the sign-in email "
       "address.",
       "", kAuthErrorInvalidEmail},
      // First word.
      {"WEAK_PASSWORD : Password should be at least 6 characters", "",
       kAuthErrorWeakPassword},
      {"USER_DISABLED : The user account has been disabled.", "",
       kAuthErrorUserDisabled},
      {"INVALID_PROVIDER_ID : Provider Id is not supported.", "",
       kAuthErrorNoSuchProvider},
      {"INVALID_PROVIDER_ID : something else", "", kAuthErrorInvalidProviderId},
      // Fragments and reasons.
      {"Too many: TOO_MANY_ATTEMPTS_TRY_LATER", "", kAuthErrorTooManyRequests},
      {"TOO_MANY_ATTEMPTS_TRY_LATER : Try again later.", "",
       kAuthErrorTooManyRequests},
      {"Bad Request", "keyInvalid", kAuthErrorInvalidApiKey},
      {"Bad Request", "ipRefererBlocked", kAuthErrorAppNotAuthorized},
      {"Anything", "ipRefererBlocked", kAuthErrorAppNotAuthorized},
      {"Bad Request", "other", kAuthErrorFailure},
      {"API key not valid", "keyInvalid", kAuthErrorFailure},
      {"The WEAK_PASSWORD rule", "", kAuthErrorWeakPassword},
      {"SOMETHING_NEW", "", kAuthErrorFailure},
      {"", "", kAuthErrorFailure},
      {"email_not_found", "", kAuthErrorFailure},
  };
  for (const Case& c : cases) {
    // The streamed message and reason name the failing case, since all cases share one test body.
    EXPECT_EQ(MapServiceError(c.message, c.reason), c.expected)
        << c.message << " / " << c.reason;
  }
}

}  // namespace
}  // namespace auth
}  // namespace firebase
