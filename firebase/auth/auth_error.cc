/*
 * Translates between the error strings sent by the authentication service and AuthError values,
 * and supplies a default message for each value. Two constant tables carry the data: one maps
 * service text to a value, the other maps a value to a message, and both are searched linearly
 * with the first matching row winning. MapServiceError adds rules on top of the text table. It
 * tries an exact match, then the message's first word, then fixed fragments and reason codes, and
 * falls back to kAuthErrorFailure. The span accessors expose both tables unchanged so that tests
 * can check them row by row.
 */
#include "firebase/auth/auth_error.h"

namespace firebase {
namespace auth {

namespace {

// Lookups are linear and take the first match.
constexpr ServiceErrorString kServiceErrorStrings[] = {
    {"INVALID_CUSTOM_TOKEN", kAuthErrorInvalidCustomToken},
    {"CREDENTIAL_MISMATCH", kAuthErrorCustomTokenMismatch},
    {"INVALID_IDP_RESPONSE", kAuthErrorInvalidCredential},
    {"USER_DISABLED", kAuthErrorUserDisabled},
    {"OPERATION_NOT_ALLOWED", kAuthErrorOperationNotAllowed},
    {"PASSWORD_LOGIN_DISABLED", kAuthErrorOperationNotAllowed},
    {"EMAIL_EXISTS", kAuthErrorEmailAlreadyInUse},
    {"CREDENTIAL_TOO_OLD_LOGIN_AGAIN", kAuthErrorRequiresRecentLogin},
    {"FEDERATED_USER_ID_ALREADY_LINKED", kAuthErrorCredentialAlreadyInUse},
    {"INVALID_EMAIL", kAuthErrorInvalidEmail},
    {"INVALID_PASSWORD", kAuthErrorWrongPassword},
    {"USER_NOT_FOUND", kAuthErrorUserNotFound},
    {"EMAIL_NOT_FOUND", kAuthErrorUserNotFound},
    {"INVALID_PROVIDER_ID : Provider Id is not supported.",
     kAuthErrorNoSuchProvider},
    {"INVALID_ID_TOKEN", kAuthErrorInvalidUserToken},
    {"TOKEN_EXPIRED", kAuthErrorUserTokenExpired},
    {"<<Network Error>>", kAuthErrorNetworkRequestFailed},
    {"EXPIRED_OOB_CODE", kAuthErrorExpiredActionCode},
    {"INVALID_OOB_CODE", kAuthErrorInvalidActionCode},
    {"INVALID_MESSAGE_PAYLOAD", kAuthErrorInvalidMessagePayload},
    {"INVALID_PHONE_NUMBER", kAuthErrorInvalidPhoneNumber},
    {"MISSING_PHONE_NUMBER", kAuthErrorMissingPhoneNumber},
    {"INVALID_RECIPIENT_EMAIL", kAuthErrorInvalidRecipientEmail},
    {"INVALID_SENDER", kAuthErrorInvalidSender},
    {"INVALID_CODE", kAuthErrorInvalidVerificationCode},
    {"INVALID_SESSION_INFO", kAuthErrorInvalidVerificationId},
    {"MISSING_CODE", kAuthErrorMissingVerificationCode},
    {"MISSING_SESSION_INFO", kAuthErrorMissingVerificationId},
    {"MISSING_EMAIL", kAuthErrorMissingEmail},
    {"MISSING_PASSWORD", kAuthErrorMissingPassword},
    {"QUOTA_EXCEEDED", kAuthErrorQuotaExceeded},
    {"SESSION_EXPIRED", kAuthErrorSessionExpired},
    {"INVALID_APP_CREDENTIAL", kAuthErrorAppNotAuthorized},
    {"INVALID_PROVIDER_ID", kAuthErrorInvalidProviderId},
    {"MISSING_CLIENT_IDENTIFIER", kAuthErrorMissingClientIdentifier},
    {"MISSING_MFA_PENDING_CREDENTIAL", kAuthErrorMissingMultiFactorSession},
    {"MISSING_MFA_ENROLLMENT_ID", kAuthErrorMissingMultiFactorInfo},
    {"INVALID_MFA_PENDING_CREDENTIAL", kAuthErrorInvalidMultiFactorSession},
    {"MFA_ENROLLMENT_NOT_FOUND", kAuthErrorMultiFactorInfoNotFound},
    {"ADMIN_ONLY_OPERATION", kAuthErrorAdminRestrictedOperation},
    {"UNVERIFIED_EMAIL", kAuthErrorUnverifiedEmail},
    {"SECOND_FACTOR_EXISTS", kAuthErrorSecondFactorAlreadyEnrolled},
    {"SECOND_FACTOR_LIMIT_EXCEEDED",
     kAuthErrorMaximumSecondFactorCountExceeded},
    {"UNSUPPORTED_FIRST_FACTOR", kAuthErrorUnsupportedFirstFactor},
    {"EMAIL_CHANGE_NEEDS_VERIFICATION", kAuthErrorEmailChangeNeedsVerification},
    // Sent by the live service: a wrong e-mail or password while e-mail
    // enumeration protection is on (the default for new projects), and a
    // refresh token the service no longer accepts.
    {"INVALID_LOGIN_CREDENTIALS", kAuthErrorInvalidCredential},
    {"INVALID_REFRESH_TOKEN", kAuthErrorInvalidUserToken},
    // The e-mail actions: a request without its action code or new
    // address, a continue URL the service refuses, and too many password
    // resets asked for one account.
    {"MISSING_OOB_CODE", kAuthErrorInvalidActionCode},
    {"MISSING_NEW_EMAIL", kAuthErrorMissingEmail},
    {"INVALID_CONTINUE_URI", kAuthErrorInvalidContinueUri},
    {"MISSING_CONTINUE_URI", kAuthErrorMissingContinueUri},
    {"UNAUTHORIZED_DOMAIN", kAuthErrorUnauthorizedDomain},
    {"RESET_PASSWORD_EXCEED_LIMIT", kAuthErrorTooManyRequests},
    // Phone verification: the reCAPTCHA token was refused, or none came
    // with the request.
    {"CAPTCHA_CHECK_FAILED", kAuthErrorCaptchaCheckFailed},
    {"MISSING_APP_CREDENTIAL", kAuthErrorMissingAppCredential},
};

// Shared by kAuthErrorInvalidUserToken and kAuthErrorUserTokenExpired, so both values always yield
// the same text from GetAuthErrorMessage.
constexpr const char kUserTokenMessage[] =
    "The user's credential is no longer valid. The user must sign in again.";

// One row per AuthError that has a default message, in ascending value order, though the lookup
// scans every row and does not depend on that order. A value left out of this table, such as
// kAuthErrorCancelled or kAuthErrorInvalidAppCredential, gets an empty message rather than a null
// pointer.
constexpr AuthErrorMessage kAuthErrorMessages[] = {
    {kAuthErrorFailure, "An internal error has occurred."},
    {kAuthErrorInvalidCustomToken,
     "The custom token format is incorrect. Please check the documentation."},
    {kAuthErrorCustomTokenMismatch,
     "The custom token corresponds to a different audience."},
    {kAuthErrorInvalidCredential,
     "The supplied auth credential is malformed or has expired."},
    {kAuthErrorUserDisabled,
     "The user account has been disabled by an administrator."},
    {kAuthErrorAccountExistsWithDifferentCredentials,
     "An account already exists with the same email address but different "
     "sign-in credentials. Sign in using a provider associated with this "
     "email address."},
    {kAuthErrorOperationNotAllowed,
     "This operation is not allowed. You must enable this service in the "
     "console."},
    {kAuthErrorEmailAlreadyInUse,
     "The email address is already in use by another account."},
    {kAuthErrorRequiresRecentLogin,
     "This operation is sensitive and requires recent authentication. Log in "
     "again before retrying this request."},
    {kAuthErrorCredentialAlreadyInUse,
     "This credential is already associated with a different user account."},
    {kAuthErrorInvalidEmail, "The email address is badly formatted."},
    {kAuthErrorWrongPassword,
     "The password is invalid or the user does not have a password."},
    {kAuthErrorTooManyRequests,
     "We have blocked all requests from this device due to unusual activity. "
     "Try again later."},
    {kAuthErrorUserNotFound,
     "There is no user record corresponding to this identifier. The user may "
     "have been deleted."},
    {kAuthErrorProviderAlreadyLinked,
     "User has already been linked to the given provider."},
    {kAuthErrorNoSuchProvider,
     "User was not linked to an account with the given provider."},
    {kAuthErrorInvalidUserToken, kUserTokenMessage},
    {kAuthErrorUserTokenExpired, kUserTokenMessage},
    {kAuthErrorNetworkRequestFailed,
     "A network error (such as timeout, interrupted connection or unreachable "
     "host) has occurred."},
    {kAuthErrorInvalidApiKey,
     "Your API key is invalid, please check you have copied it correctly."},
    {kAuthErrorAppNotAuthorized,
     "This app is not authorized to use Firebase Authentication. Please verify "
     "that the correct package name and SHA-1 are configured in the Firebase "
     "Console."},
    {kAuthErrorUserMismatch,
     "The supplied credentials do not correspond to the previously signed in "
     "user"},
    {kAuthErrorWeakPassword, "The given password is invalid."},
    {kAuthErrorNoSignedInUser, "Please sign in before trying to get a token."},
    {kAuthErrorApiNotAvailable,
     "The API that you are calling is not available on desktop."},
    {kAuthErrorExpiredActionCode, "The out of band code has expired."},
    {kAuthErrorInvalidActionCode,
     "The out of band code is invalid. This can happen if the code is "
     "malformed, expired, or has already been used."},
    {kAuthErrorInvalidMessagePayload,
     "The email template corresponding to this action contains invalid "
     "characters in its message. Please fix by going to the Auth email "
     "templates section in the Firebase Console."},
    {kAuthErrorInvalidPhoneNumber,
     "The format of the phone number provided is incorrect. Please enter the "
     "phone number in a format that can be parsed into E.164 format. E.164 "
     "phone numbers are written in the format [+][country code][subscriber "
     "number including area code]."},
    {kAuthErrorMissingPhoneNumber,
     "To send verification codes, provide a phone number for the recipient."},
    {kAuthErrorInvalidRecipientEmail,
     "The email corresponding to this action failed to send as the provided "
     "recipient email address is invalid."},
    {kAuthErrorInvalidSender,
     "The email template corresponding to this action contains an invalid "
     "sender email or name. Please fix by going to the Auth email templates "
     "section in the Firebase Console."},
    {kAuthErrorInvalidVerificationCode,
     "The sms verification code used to create the phone auth credential is "
     "invalid. Please resend the verification code sms and be sure use the "
     "verification code provided by the user."},
    {kAuthErrorInvalidVerificationId,
     "The verification ID used to create the phone auth credential is "
     "invalid."},
    {kAuthErrorMissingVerificationCode,
     "The Phone Auth Credential was created with an empty sms verification "
     "Code"},
    {kAuthErrorMissingVerificationId,
     "The Phone Auth Credential was created with an empty verification ID"},
    {kAuthErrorMissingEmail, "An email address must be provided."},
    {kAuthErrorMissingPassword, "A password must be provided."},
    {kAuthErrorQuotaExceeded,
     "The project's quota for this operation has been exceeded."},
    {kAuthErrorSessionExpired,
     "The sms code has expired. Please re-send the verification code to try "
     "again."},
    {kAuthErrorCaptchaCheckFailed,
     "The reCAPTCHA response is invalid, has expired or was already used, or "
     "its domain is not among the project's authorized domains."},
    {kAuthErrorMissingAppCredential,
     "The phone verification request is missing a reCAPTCHA response."},
    {kAuthErrorInvalidContinueUri,
     "The continue URL provided in the request is invalid."},
    {kAuthErrorMissingContinueUri,
     "A continue URL must be provided in the request."},
    {kAuthErrorUnauthorizedDomain,
     "The domain of the continue URL is not authorized. Add it to the "
     "authorized domains of the project in the Firebase Console."},
    {kAuthErrorInvalidProviderId,
     "The requested provider ID is invalid. You must enable this provider in "
     "the console."},
    {kAuthErrorMissingClientIdentifier,
     "This request is missing a reCAPTCHA token."},
    {kAuthErrorMissingMultiFactorSession,
     "The request is missing proof of first factor successful sign-in."},
    {kAuthErrorMissingMultiFactorInfo,
     "No second factor identifier is provided."},
    {kAuthErrorInvalidMultiFactorSession,
     "The request does not contain a valid proof of first factor successful "
     "sign-in."},
    {kAuthErrorMultiFactorInfoNotFound,
     "The user does not have a second factor matching the identifier "
     "provided."},
    {kAuthErrorAdminRestrictedOperation,
     "This operation is restricted to administrators only."},
    {kAuthErrorUnverifiedEmail, "This operation requires a verified email."},
    {kAuthErrorSecondFactorAlreadyEnrolled,
     "The second factor is already enrolled on this account."},
    {kAuthErrorMaximumSecondFactorCountExceeded,
     "The maximum allowed number of second factors on a user has been "
     "exceeded."},
    {kAuthErrorUnsupportedFirstFactor,
     "Enrolling a second factor or signing in with a multi-factor account "
     "requires sign-in with a supported first factor."},
    {kAuthErrorEmailChangeNeedsVerification,
     "Multi-factor users must always have a verified email."},
};

}  // namespace

// Both accessors return views over the static arrays, so the spans stay valid for the whole
// program and their sizes equal the row counts of the tables.
std::span<const ServiceErrorString> ServiceErrorStrings() {
  return kServiceErrorStrings;
}

std::span<const AuthErrorMessage> AuthErrorMessages() {
  return kAuthErrorMessages;
}

// Scans kAuthErrorMessages for the row whose value equals `error`; the returned pointer refers to
// a static string literal and must not be freed or modified.
const char* GetAuthErrorMessage(AuthError error) {
  // First match wins; the tests check that each value appears in only one row, so the row order
  // does not change any result here.
  for (const AuthErrorMessage& row : kAuthErrorMessages) {
    if (row.error == error) return row.message;
  }
  // Never null: a value without a row, for example kAuthErrorNone or kAuthErrorUnimplemented,
  // yields an empty string instead.
  return "";
}

// Compares the whole text, case included, against each row: "EMAIL_NOT_FOUND" gives
// kAuthErrorUserNotFound, while "email_not_found" or "EMAIL_NOT_FOUND : x" give kAuthErrorNone.
AuthError AuthErrorFromServiceString(std::string_view text) {
  for (const ServiceErrorString& row : kServiceErrorStrings) {
    // The row's C string becomes a string_view for this comparison, so lengths and bytes must both
    // agree; a prefix never matches.
    if (text == row.text) return row.error;
  }
  // No row maps to kAuthErrorNone, so this return can only mean no match, and MapServiceError uses
  // it as its signal to try the next rule.
  return kAuthErrorNone;
}

AuthError MapServiceError(std::string_view message, std::string_view reason) {
  // The exact match goes first so that full-message rows win: "INVALID_PROVIDER_ID : Provider Id
  // is not supported." yields kAuthErrorNoSuchProvider here, whereas the first-word rule below
  // would have produced kAuthErrorInvalidProviderId.
  AuthError error = AuthErrorFromServiceString(message);
  // Any hit ends the search before the looser rules run, including a hit on a row that shares its
  // value with other strings.
  if (error != kAuthErrorNone) return error;
  // Messages may carry an explanation after the code and a blank.
  size_t blank = message.find(' ');
  // Only the text before the first blank is tried, so "CAPTCHA_CHECK_FAILED : Recaptcha
  // verification failed - EXPIRED" is looked up as "CAPTCHA_CHECK_FAILED"; a message without any
  // blank skips this step.
  if (blank != std::string_view::npos) {
    // substr makes a shorter view without copying, and that view is compared row by row like the
    // full message.
    error = AuthErrorFromServiceString(message.substr(0, blank));
    if (error != kAuthErrorNone) return error;
  }
  // TOO_MANY_ATTEMPTS_TRY_LATER has no table row and is matched anywhere in the message. So "Too
  // many: TOO_MANY_ATTEMPTS_TRY_LATER" and a message starting with the code both map to
  // kAuthErrorTooManyRequests.
  if (message.find("TOO_MANY_ATTEMPTS_TRY_LATER") != std::string_view::npos) {
    return kAuthErrorTooManyRequests;
  }
  // Both parts must match exactly: "API key not valid" with reason keyInvalid misses this rule and
  // ends at kAuthErrorFailure.
  if (message == "Bad Request" && reason == "keyInvalid") {
    return kAuthErrorInvalidApiKey;
  }
  // The reason alone decides here; any message with reason ipRefererBlocked maps to
  // kAuthErrorAppNotAuthorized.
  if (reason == "ipRefererBlocked") return kAuthErrorAppNotAuthorized;
  // WEAK_PASSWORD also has no table row and is found anywhere in the message. So "WEAK_PASSWORD :
  // Password should be at least 6 characters" gets past both lookups and is caught by this check.
  if (message.find("WEAK_PASSWORD") != std::string_view::npos) {
    return kAuthErrorWeakPassword;
  }
  // Reached by unknown codes, lower-case variants and any message that matches no rule; unlike
  // kAuthErrorNone, this value has a default message.
  return kAuthErrorFailure;
}

}  // namespace auth
}  // namespace firebase
