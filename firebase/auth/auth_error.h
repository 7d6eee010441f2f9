#ifndef FIREBASE_AUTH_AUTH_ERROR_H_
#define FIREBASE_AUTH_AUTH_ERROR_H_

#include <cstdint>
#include <span>
#include <string_view>

namespace firebase {
namespace auth {

// The error values of every authentication future. Values without a
// message and without a service string exist so that callers can name
// them; this engine never produces them.
enum AuthError : int32_t {
  kAuthErrorUnimplemented = -1,
  kAuthErrorNone = 0,
  kAuthErrorFailure = 1,
  kAuthErrorInvalidCustomToken = 2,
  kAuthErrorCustomTokenMismatch = 3,
  kAuthErrorInvalidCredential = 4,
  kAuthErrorUserDisabled = 5,
  kAuthErrorAccountExistsWithDifferentCredentials = 6,
  kAuthErrorOperationNotAllowed = 7,
  kAuthErrorEmailAlreadyInUse = 8,
  kAuthErrorRequiresRecentLogin = 9,
  kAuthErrorCredentialAlreadyInUse = 10,
  kAuthErrorInvalidEmail = 11,
  kAuthErrorWrongPassword = 12,
  kAuthErrorTooManyRequests = 13,
  kAuthErrorUserNotFound = 14,
  kAuthErrorProviderAlreadyLinked = 15,
  kAuthErrorNoSuchProvider = 16,
  kAuthErrorInvalidUserToken = 17,
  kAuthErrorUserTokenExpired = 18,
  kAuthErrorNetworkRequestFailed = 19,
  kAuthErrorInvalidApiKey = 20,
  kAuthErrorAppNotAuthorized = 21,
  kAuthErrorUserMismatch = 22,
  kAuthErrorWeakPassword = 23,
  kAuthErrorNoSignedInUser = 24,
  kAuthErrorApiNotAvailable = 25,
  kAuthErrorExpiredActionCode = 26,
  kAuthErrorInvalidActionCode = 27,
  kAuthErrorInvalidMessagePayload = 28,
  kAuthErrorInvalidPhoneNumber = 29,
  kAuthErrorMissingPhoneNumber = 30,
  kAuthErrorInvalidRecipientEmail = 31,
  kAuthErrorInvalidSender = 32,
  kAuthErrorInvalidVerificationCode = 33,
  kAuthErrorInvalidVerificationId = 34,
  kAuthErrorMissingVerificationCode = 35,
  kAuthErrorMissingVerificationId = 36,
  kAuthErrorMissingEmail = 37,
  kAuthErrorMissingPassword = 38,
  kAuthErrorQuotaExceeded = 39,
  kAuthErrorSessionExpired = 41,
  kAuthErrorCaptchaCheckFailed = 44,
  kAuthErrorInvalidAppCredential = 45,
  kAuthErrorMissingAppCredential = 46,
  kAuthErrorInvalidContinueUri = 48,
  kAuthErrorMissingContinueUri = 49,
  kAuthErrorUnauthorizedDomain = 54,
  kAuthErrorCancelled = 58,
  kAuthErrorInvalidProviderId = 59,
  kAuthErrorTenantIdMismatch = 62,
  kAuthErrorUnsupportedTenantOperation = 63,
  kAuthErrorMissingClientIdentifier = 68,
  kAuthErrorMissingMultiFactorSession = 69,
  kAuthErrorMissingMultiFactorInfo = 70,
  kAuthErrorInvalidMultiFactorSession = 71,
  kAuthErrorMultiFactorInfoNotFound = 72,
  kAuthErrorAdminRestrictedOperation = 73,
  kAuthErrorUnverifiedEmail = 74,
  kAuthErrorSecondFactorAlreadyEnrolled = 75,
  kAuthErrorMaximumSecondFactorCountExceeded = 76,
  kAuthErrorUnsupportedFirstFactor = 77,
  kAuthErrorEmailChangeNeedsVerification = 78,
};

// The default message of `error`; empty for a value that has none.
const char* GetAuthErrorMessage(AuthError error);

// The value of a service error string matched exactly, or kAuthErrorNone
// when the string is not one of them.
AuthError AuthErrorFromServiceString(std::string_view text);

// Turns the `message` and the first `reason` of a service error reply into
// an AuthError: exact match, then the first word of the message, then the
// known fragments and reasons; kAuthErrorFailure when nothing matches.
AuthError MapServiceError(std::string_view message, std::string_view reason);

// The constant tables behind the functions above.
struct ServiceErrorString {
  const char* text;
  AuthError error;
};
struct AuthErrorMessage {
  AuthError error;
  const char* message;
};
std::span<const ServiceErrorString> ServiceErrorStrings();
std::span<const AuthErrorMessage> AuthErrorMessages();

}  // namespace auth
}  // namespace firebase

#endif  // FIREBASE_AUTH_AUTH_ERROR_H_
