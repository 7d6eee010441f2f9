#ifndef FIREBASE_AUTH_REQUESTS_H_
#define FIREBASE_AUTH_REQUESTS_H_

#include <memory>
#include <string>

#include "firebase/auth/action_code.h"
#include "firebase/auth/auth_request.h"

namespace firebase {
namespace auth {

// The requests of the engine, one class per service operation. Each takes
// the app and its API key (not null: a null key is reported with
// LogAssert "api_key" and leaves the request without a URL), sets the
// record members it is given and renders the body. A null string argument
// is logged at error level and leaves its member out; the service then
// answers with an error. Thread-safety: as AuthRequest.

// Signs in with the tokens of an identity provider. The assertion travels
// form-encoded in postBody.
class VerifyAssertionRequest : public AuthRequest {
 public:
  // "providerId=<id>&access_token=<token>[&nonce=<nonce>]".
  static std::unique_ptr<VerifyAssertionRequest> FromAccessToken(
      App& app, const char* api_key, const char* provider_id,
      const char* access_token, const char* raw_nonce);
  // "providerId=<id>&id_token=<token>[&nonce=<nonce>]".
  static std::unique_ptr<VerifyAssertionRequest> FromIdToken(
      App& app, const char* api_key, const char* provider_id,
      const char* id_token, const char* raw_nonce);
  // "providerId=<id>&access_token=<token>&oauth_token_secret=<secret>".
  static std::unique_ptr<VerifyAssertionRequest> FromAccessTokenAndSecret(
      App& app, const char* api_key, const char* provider_id,
      const char* access_token, const char* oauth_token_secret);

  const std::string& post_body() const { return post_body_; }

 private:
  VerifyAssertionRequest(App& app, const char* api_key,
                         const char* provider_id);
  // Appends "&name=value" with the value form-encoded; a null value is
  // logged with `missing_message` and left out.
  void AppendField(const char* name, const char* value,
                   const char* missing_message);
  // Copies post_body into the record and renders it.
  void Finish();

  std::string post_body_;
};

// Looks the signed-in account up.
class GetAccountInfoRequest : public AuthRequest {
 public:
  GetAccountInfoRequest(App& app, const char* api_key, const char* id_token);
};

// Deletes the account whose ID token the operation sets.
class DeleteAccountRequest : public AuthRequest {
 public:
  DeleteAccountRequest(App& app, const char* api_key);
};

// Sends an e-mail with an out-of-band code. A non-null language code is
// sent as "X-Firebase-Locale"; non-null settings say how the e-mail's link
// is made (continueUrl, canHandleCodeInApp, ...).
class GetOobConfirmationCodeRequest : public AuthRequest {
 public:
  // The operation sets the ID token.
  static std::unique_ptr<GetOobConfirmationCodeRequest> ForEmailVerification(
      App& app, const char* api_key, const char* language_code,
      const ActionCodeSettings* settings = nullptr);
  // The operation sets the ID token.
  static std::unique_ptr<GetOobConfirmationCodeRequest> ForVerifyAndChangeEmail(
      App& app, const char* api_key, const char* new_email,
      const char* language_code, const ActionCodeSettings* settings = nullptr);
  static std::unique_ptr<GetOobConfirmationCodeRequest> ForPasswordReset(
      App& app, const char* api_key, const char* email,
      const char* language_code, const ActionCodeSettings* settings = nullptr);
  // A link that signs the address's owner in.
  static std::unique_ptr<GetOobConfirmationCodeRequest> ForEmailSignIn(
      App& app, const char* api_key, const char* email,
      const ActionCodeSettings& settings, const char* language_code);

 private:
  GetOobConfirmationCodeRequest(App& app, const char* api_key,
                                const char* request_type,
                                const char* language_code,
                                const ActionCodeSettings* settings);
};

// Tells what an action code is for, or with a new password resets the
// password of the code's account (and uses the code up).
class ResetPasswordRequest : public AuthRequest {
 public:
  // `new_password` null: only asks about the code.
  ResetPasswordRequest(App& app, const char* api_key, const char* oob_code,
                       const char* new_password);
};

// Signs in with the code of an e-mail sign-in link; with the signed-in
// user's ID token (set by the operation) it links the address to that
// user instead.
class EmailLinkSignInRequest : public AuthRequest {
 public:
  EmailLinkSignInRequest(App& app, const char* api_key, const char* email,
                         const char* oob_code);
};

// Revokes a token an identity provider issued for the signed-in user,
// whose ID token the operation sets.
class RevokeTokenRequest : public AuthRequest {
 public:
  RevokeTokenRequest(App& app, const char* api_key, const char* provider_id,
                     const char* token_type, const char* token);
};

// Asks for the project's reCAPTCHA site key (a GET on the v1 endpoints).
class GetRecaptchaParamsRequest : public AuthRequest {
 public:
  GetRecaptchaParamsRequest(App& app, const char* api_key);
};

// Has a code sent by SMS to `phone_number` (v1 accounts endpoint). The
// token of a reCAPTCHA the user solved goes with it; null sends none,
// which only the emulator and a project's fictional test numbers accept.
class SendVerificationCodeRequest : public AuthRequest {
 public:
  SendVerificationCodeRequest(App& app, const char* api_key,
                              const char* phone_number,
                              const char* recaptcha_token);
};

// Signs in with a phone verification's ID and the code it sent (v1
// accounts endpoint). With the signed-in user's ID token (set by the
// operation) it links the number to that user, or changes that user's
// number; a non-null `operation` ("REAUTH") says what else it is for.
class SignInWithPhoneNumberRequest : public AuthRequest {
 public:
  SignInWithPhoneNumberRequest(App& app, const char* api_key,
                               const char* session_info, const char* code,
                               const char* operation);
};

// Exchanges a refresh token for a new ID token. Never carries heartbeat
// headers.
class SecureTokenRequest : public AuthRequest {
 public:
  SecureTokenRequest(App& app, const char* api_key, const char* refresh_token);
};

// Changes the account whose ID token the operation sets, or the one an
// action code names.
class SetAccountInfoRequest : public AuthRequest {
 public:
  static std::unique_ptr<SetAccountInfoRequest> ForEmailUpdate(
      App& app, const char* api_key, const char* email);
  // A non-null language code is sent as "X-Firebase-Locale".
  static std::unique_ptr<SetAccountInfoRequest> ForPasswordUpdate(
      App& app, const char* api_key, const char* password,
      const char* language_code);
  // Null leaves a value alone, empty deletes it ("DISPLAY_NAME",
  // "PHOTO_URL" in deleteAttribute), anything else sets it.
  static std::unique_ptr<SetAccountInfoRequest> ForProfileUpdate(
      App& app, const char* api_key, const char* display_name,
      const char* photo_url);
  static std::unique_ptr<SetAccountInfoRequest> ForUnlink(
      App& app, const char* api_key, const char* provider_id);
  // Applies an e-mail action code (verification, change or recovery of
  // the address); no ID token goes with it.
  static std::unique_ptr<SetAccountInfoRequest> ForActionCode(
      App& app, const char* api_key, const char* oob_code);

 private:
  SetAccountInfoRequest(App& app, const char* api_key);
};

// Adds a password to the signed-in account (v1 accounts endpoint).
class SignUpRequest : public AuthRequest {
 public:
  SignUpRequest(App& app, const char* api_key, const char* email,
                const char* password);
};

// Creates an account: anonymous, or with the given e-mail, password and
// display name (each left out when null).
class SignUpNewUserRequest : public AuthRequest {
 public:
  SignUpNewUserRequest(App& app, const char* api_key);
  SignUpNewUserRequest(App& app, const char* api_key, const char* email,
                       const char* password, const char* display_name);
};

// Asks which providers an identifier (an e-mail address) signs in with.
class CreateAuthUriRequest : public AuthRequest {
 public:
  CreateAuthUriRequest(App& app, const char* api_key, const char* identifier);
};

// Signs in with a custom token.
class VerifyCustomTokenRequest : public AuthRequest {
 public:
  VerifyCustomTokenRequest(App& app, const char* api_key, const char* token);
};

// Signs in with an e-mail address and a password.
class VerifyPasswordRequest : public AuthRequest {
 public:
  VerifyPasswordRequest(App& app, const char* api_key, const char* email,
                        const char* password);
};

}  // namespace auth
}  // namespace firebase

#endif  // FIREBASE_AUTH_REQUESTS_H_
