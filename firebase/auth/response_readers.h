#ifndef FIREBASE_AUTH_RESPONSE_READERS_H_
#define FIREBASE_AUTH_RESPONSE_READERS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "firebase/auth/action_code.h"
#include "firebase/auth/auth_error.h"
#include "firebase/auth/auth_response.h"
#include "firebase/auth/auth_result.h"
#include "firebase/auth/user_data.h"

namespace firebase {
namespace auth {

// The readers turn a reply into the engine's results. Each checks
// IsSuccessful() first; an unsuccessful reply yields only its
// error_code(), and a failure result carries nothing but its error.

// An account lookup: the first user of the reply and its provider records.
struct GetAccountInfoResult {
  AuthError error = kAuthErrorNone;
  UserData user;
  std::vector<UserInfoData> provider_data;

  static GetAccountInfoResult Failure(AuthError error);
};

// One sign-in reply, and the account lookup that follows it.
struct AuthenticationResult {
  AuthError error = kAuthErrorNone;
  // From the sign-in reply: tokens, expiry, anonymous flag.
  UserData user;
  AdditionalUserInfo info;
  GetAccountInfoResult account;

  // Logs at debug level when given kAuthErrorNone.
  static AuthenticationResult Failure(AuthError error);
};

// An account update reply.
struct SetAccountInfoResult {
  AuthError error = kAuthErrorNone;
  UserData user;
  std::vector<UserInfoData> provider_data;

  // Logs at debug level when given kAuthErrorNone.
  static SetAccountInfoResult Failure(AuthError error);
};

// A token refresh reply.
struct SecureTokenResult {
  AuthError error = kAuthErrorNone;
  std::string id_token;
  std::string refresh_token;
  // Seconds since the epoch.
  int64_t expiry = 0;
};

// The sign-up variant: anonymous when the reply has no e-mail.
AuthenticationResult ReadSignInResult(const SignUpNewUserResponse& response);
AuthenticationResult ReadSignInResult(const VerifyPasswordResponse& response);
// Leaves the uid empty: only the account lookup knows it.
AuthenticationResult ReadSignInResult(
    const VerifyCustomTokenResponse& response);
// Tells whether the sign-in made a new account.
AuthenticationResult ReadSignInResult(const EmailLinkSignInResponse& response);
// Tells whether the sign-in made a new account; the provider is "phone".
// Fails with kAuthErrorCredentialAlreadyInUse when the reply holds a
// temporary proof instead of tokens (the number is another account's).
AuthenticationResult ReadSignInResult(
    const SignInWithPhoneNumberResponse& response);
// Fails with kAuthErrorAccountExistsWithDifferentCredentials when the
// reply asks for confirmation; fills the additional user information.
AuthenticationResult ReadSignInResult(const VerifyAssertionResponse& response);

GetAccountInfoResult ReadAccountInfo(const GetAccountInfoResponse& response);
SetAccountInfoResult ReadSetAccountInfo(const SetAccountInfoResponse& response);
SecureTokenResult ReadSecureToken(const SecureTokenResponse& response);
// The reCAPTCHA site key of a recaptchaParams reply.
AuthError ReadRecaptchaSiteKey(const GetRecaptchaParamsResponse& response,
                               std::string* site_key);
// The verification ID (sessionInfo) of a code sent.
AuthError ReadVerificationId(const SendVerificationCodeResponse& response,
                             std::string* verification_id);
// The providers of allProviders, in order, into `providers` (cleared).
AuthError ReadProviders(const CreateAuthUriResponse& response,
                        std::vector<std::string>* providers);

// What a code is for, from a reply about it: the operation of its
// "requestType"; for a change of address the new one ("newEmail") is the
// e-mail and the old one the previous e-mail, for every other kind the
// reverse.
AuthError ReadActionCodeInfo(const ResetPasswordResponse& response,
                             ActionCodeInfo* info);

// Seconds from an "expiresIn" text: leading blanks, an optional sign and
// the digits up to the first non-digit. Anything else, or a value outside
// the 32-bit range, counts as 0.
int64_t ParseExpiresIn(std::string_view text);

// The profile of an assertion reply: `raw_user_info` parsed as a JSON
// object; an empty map when empty or not an object (logged).
std::map<Variant, Variant> ParseUserProfile(const std::string& raw_user_info);

}  // namespace auth
}  // namespace firebase

#endif  // FIREBASE_AUTH_RESPONSE_READERS_H_
