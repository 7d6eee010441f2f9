/*
 * Builds the auth service's requests, each a subclass of AuthRequest. A constructor picks the
 * endpoint with SetUrl, either a relying-party URL by operation name or a ServiceUrl on the
 * accounts or secure-token host. It then fills members of the record from application_data(), and
 * most constructors end by rendering it with UpdatePostFields. Classes with several variants keep
 * the constructor private and leave rendering to static factories, which set their own members and
 * then call UpdatePostFields. VerifyAssertionRequest collects a form-encoded string in post_body_
 * and copies it into postBody before rendering. Required strings go through SetString with a
 * message for a null argument; optional ones are assigned only when non-null, with nothing logged.
 */
#include "firebase/auth/requests.h"

#include "firebase/auth/service_hosts.h"
#include "firebase/base/log.h"
#include "firebase/browser/url_encoding.h"

namespace firebase {
namespace auth {

using browser::FormEncode;

namespace {

// Header for the caller's language code, sent by the out-of-band code requests and by the password
// update.
constexpr char kLocaleHeader[] = "X-Firebase-Locale";

}  // namespace

// VerifyAssertionRequest

VerifyAssertionRequest::VerifyAssertionRequest(App& app, const char* api_key,
                                               const char* provider_id)
    : AuthRequest(app, /*deliver_heartbeat=*/true) {
  // The same URL is both the request's target and the record's requestUri.
  std::string url = RelyingPartyUrl("verifyAssertion", api_key);
  SetUrl(url);
  application_data()->requestUri = url;
  application_data()->returnSecureToken = true;
  // With a null provider id post_body_ stays empty, so the first AppendField writes its field
  // without a leading '&'.
  if (provider_id == nullptr) {
    LogError("No provider id given");
  } else {
    // Starts the form body that AppendField extends; provider "p" and access token "t" give
    // "providerId=p&access_token=t" when FormEncode leaves them unchanged.
    post_body_ = "providerId=" + FormEncode(provider_id);
  }
}

void VerifyAssertionRequest::AppendField(const char* name, const char* value,
                                         const char* missing_message) {
  // A null value adds nothing. It is logged only when a message is given, so an optional field
  // such as the nonce passes nullptr and is dropped silently.
  if (value == nullptr) {
    if (missing_message != nullptr) LogError("%s", missing_message);
    return;
  }
  // '&' only separates fields and never leads the body.
  if (!post_body_.empty()) post_body_ += '&';
  post_body_ += name;
  post_body_ += '=';
  post_body_ += FormEncode(value);
}

void VerifyAssertionRequest::Finish() {
  // Copies rather than moves, so post_body() still returns the form text after rendering.
  application_data()->postBody = post_body_;
  UpdatePostFields();
}

std::unique_ptr<VerifyAssertionRequest> VerifyAssertionRequest::FromAccessToken(
    App& app, const char* api_key, const char* provider_id,
    const char* access_token, const char* raw_nonce) {
  // The three factories differ only in which fields they append and which of them are required.
  // The call order sets the field order in the body, and Finish comes last so that every appended
  // field is in the rendered record.
  std::unique_ptr<VerifyAssertionRequest> request(
      new VerifyAssertionRequest(app, api_key, provider_id));
  request->AppendField("access_token", access_token, "No access token given");
  // Optional: a null nonce is left out without a log.
  request->AppendField("nonce", raw_nonce, nullptr);
  request->Finish();
  return request;
}

std::unique_ptr<VerifyAssertionRequest> VerifyAssertionRequest::FromIdToken(
    App& app, const char* api_key, const char* provider_id,
    const char* id_token, const char* raw_nonce) {
  std::unique_ptr<VerifyAssertionRequest> request(
      new VerifyAssertionRequest(app, api_key, provider_id));
  request->AppendField("id_token", id_token, "No id token given");
  request->AppendField("nonce", raw_nonce, nullptr);
  request->Finish();
  return request;
}

std::unique_ptr<VerifyAssertionRequest>
VerifyAssertionRequest::FromAccessTokenAndSecret(
    App& app, const char* api_key, const char* provider_id,
    const char* access_token, const char* oauth_token_secret) {
  std::unique_ptr<VerifyAssertionRequest> request(
      new VerifyAssertionRequest(app, api_key, provider_id));
  request->AppendField("access_token", access_token, "No access token given");
  // Unlike the nonce, a missing secret is logged.
  request->AppendField("oauth_token_secret", oauth_token_secret,
                       "No OAuth secret given");
  request->Finish();
  return request;
}

// GetAccountInfoRequest

GetAccountInfoRequest::GetAccountInfoRequest(App& app, const char* api_key,
                                             const char* id_token)
    : AuthRequest(app, /*deliver_heartbeat=*/true) {
  SetUrl(RelyingPartyUrl("getAccountInfo", api_key));
  // Required member: SetString gets the message used when id_token is null.
  SetString(&application_data()->idToken, id_token, "No id token given.");
  UpdatePostFields();
}

// DeleteAccountRequest

DeleteAccountRequest::DeleteAccountRequest(App& app, const char* api_key)
    : AuthRequest(app, /*deliver_heartbeat=*/true) {
  // No member is set from the arguments, so the rendered record holds only its defaults.
  SetUrl(RelyingPartyUrl("deleteAccount", api_key));
  UpdatePostFields();
}

// GetOobConfirmationCodeRequest

GetOobConfirmationCodeRequest::GetOobConfirmationCodeRequest(
    App& app, const char* api_key, const char* request_type,
    const char* language_code, const ActionCodeSettings* settings)
    : AuthRequest(app, /*deliver_heartbeat=*/true) {
  SetUrl(RelyingPartyUrl("getOobConfirmationCode", api_key));
  // This constructor does not render. Each factory adds its own member first and then calls
  // UpdatePostFields once.
  fbs::RequestT* data = application_data();
  // request_type is always one of the factories' literals, so it is assigned directly rather than
  // through SetString.
  data->requestType = request_type;
  // The locale header goes out only when a language code is given; nothing is logged otherwise.
  if (language_code != nullptr) add_header(kLocaleHeader, language_code);
  // Without settings none of the link members are set, and they keep the record's defaults.
  if (settings != nullptr) {
    data->continueUrl = settings->url;
    data->dynamicLinkDomain = settings->dynamic_link_domain;
    data->canHandleCodeInApp = settings->handle_code_in_app;
    data->iOSBundleId = settings->ios_bundle_id;
    data->androidPackageName = settings->android_package_name;
    data->androidInstallApp = settings->android_install_app;
    data->androidMinimumVersion = settings->android_minimum_version;
    data->linkDomain = settings->link_domain;
  }
}

std::unique_ptr<GetOobConfirmationCodeRequest>
GetOobConfirmationCodeRequest::ForEmailVerification(
    App& app, const char* api_key, const char* language_code,
    const ActionCodeSettings* settings) {
  std::unique_ptr<GetOobConfirmationCodeRequest> request(
      new GetOobConfirmationCodeRequest(app, api_key, "VERIFY_EMAIL",
                                        language_code, settings));
  // E-mail verification adds no member of its own, only requestType and any settings.
  request->UpdatePostFields();
  return request;
}

std::unique_ptr<GetOobConfirmationCodeRequest>
GetOobConfirmationCodeRequest::ForVerifyAndChangeEmail(
    App& app, const char* api_key, const char* new_email,
    const char* language_code, const ActionCodeSettings* settings) {
  std::unique_ptr<GetOobConfirmationCodeRequest> request(
      new GetOobConfirmationCodeRequest(app, api_key, "VERIFY_AND_CHANGE_EMAIL",
                                        language_code, settings));
  // Required: a null new address is logged and newEmail stays out.
  SetString(&request->application_data()->newEmail, new_email,
            "No email token given.");
  request->UpdatePostFields();
  return request;
}

std::unique_ptr<GetOobConfirmationCodeRequest>
GetOobConfirmationCodeRequest::ForPasswordReset(
    App& app, const char* api_key, const char* email, const char* language_code,
    const ActionCodeSettings* settings) {
  std::unique_ptr<GetOobConfirmationCodeRequest> request(
      new GetOobConfirmationCodeRequest(app, api_key, "PASSWORD_RESET",
                                        language_code, settings));
  SetString(&request->application_data()->email, email,
            "No email token given.");
  request->UpdatePostFields();
  return request;
}

std::unique_ptr<GetOobConfirmationCodeRequest>
GetOobConfirmationCodeRequest::ForEmailSignIn(
    App& app, const char* api_key, const char* email,
    const ActionCodeSettings& settings, const char* language_code) {
  // Settings come by reference here, so an e-mail sign-in request always carries the link members.
  // The address is passed to the shared constructor as a pointer.
  std::unique_ptr<GetOobConfirmationCodeRequest> request(
      new GetOobConfirmationCodeRequest(app, api_key, "EMAIL_SIGNIN",
                                        language_code, &settings));
  SetString(&request->application_data()->email, email, "No email given");
  request->UpdatePostFields();
  return request;
}

// ResetPasswordRequest

ResetPasswordRequest::ResetPasswordRequest(App& app, const char* api_key,
                                           const char* oob_code,
                                           const char* new_password)
    : AuthRequest(app, /*deliver_heartbeat=*/true) {
  SetUrl(RelyingPartyUrl("resetPassword", api_key));
  SetString(&application_data()->oobCode, oob_code, "No action code given");
  // Optional and unlogged: when no new password is given, the request only asks about the code.
  if (new_password != nullptr) application_data()->newPassword = new_password;
  UpdatePostFields();
}

// EmailLinkSignInRequest

EmailLinkSignInRequest::EmailLinkSignInRequest(App& app, const char* api_key,
                                               const char* email,
                                               const char* oob_code)
    : AuthRequest(app, /*deliver_heartbeat=*/true) {
  SetUrl(RelyingPartyUrl("emailLinkSignin", api_key));
  SetString(&application_data()->email, email, "No email given");
  // Both members are required, each with its own message.
  SetString(&application_data()->oobCode, oob_code, "No action code given");
  UpdatePostFields();
}

// RevokeTokenRequest

RevokeTokenRequest::RevokeTokenRequest(App& app, const char* api_key,
                                       const char* provider_id,
                                       const char* token_type,
                                       const char* token)
    : AuthRequest(app, /*deliver_heartbeat=*/true) {
  // Only the v2 accounts endpoints offer it.
  SetUrl(ServiceUrl(GetServiceHost(&ServiceHosts::accounts),
                    "/v2/accounts:revokeToken", api_key));
  // All three members are required; any null one is logged with its own message.
  fbs::RequestT* data = application_data();
  SetString(&data->providerId, provider_id, "No provider id given");
  SetString(&data->tokenType, token_type, "No token type given");
  SetString(&data->token, token, "No token given.");
  UpdatePostFields();
}

// Phone verification

GetRecaptchaParamsRequest::GetRecaptchaParamsRequest(App& app,
                                                     const char* api_key)
    : AuthRequest(app, /*deliver_heartbeat=*/true) {
  // A GET carries no body: the record is never rendered.
  set_method("GET");
  SetUrl(ServiceUrl(GetServiceHost(&ServiceHosts::accounts),
                    "/v1/recaptchaParams", api_key));
}

SendVerificationCodeRequest::SendVerificationCodeRequest(
    App& app, const char* api_key, const char* phone_number,
    const char* recaptcha_token)
    : AuthRequest(app, /*deliver_heartbeat=*/true) {
  SetUrl(ServiceUrl(GetServiceHost(&ServiceHosts::accounts),
                    "/v1/accounts:sendVerificationCode", api_key));
  SetString(&application_data()->phoneNumber, phone_number,
            "No phone number given");
  // Optional token, assigned only when given; its absence is not logged.
  if (recaptcha_token != nullptr) {
    application_data()->recaptchaToken = recaptcha_token;
  }
  UpdatePostFields();
}

SignInWithPhoneNumberRequest::SignInWithPhoneNumberRequest(
    App& app, const char* api_key, const char* session_info, const char* code,
    const char* operation)
    : AuthRequest(app, /*deliver_heartbeat=*/true) {
  SetUrl(ServiceUrl(GetServiceHost(&ServiceHosts::accounts),
                    "/v1/accounts:signInWithPhoneNumber", api_key));
  // Session info and code are required, while operation is optional.
  fbs::RequestT* data = application_data();
  SetString(&data->sessionInfo, session_info, "No verification ID given");
  SetString(&data->code, code, "No verification code given");
  if (operation != nullptr) data->operation = operation;
  UpdatePostFields();
}

// SecureTokenRequest

SecureTokenRequest::SecureTokenRequest(App& app, const char* api_key,
                                       const char* refresh_token)
    : AuthRequest(app, /*deliver_heartbeat=*/false) {
  // Uses the secure-token host rather than the accounts host. This is the only request here built
  // with deliver_heartbeat false.
  SetUrl(ServiceUrl(GetServiceHost(&ServiceHosts::secure_token), "/v1/token",
                    api_key));
  // grantType is fixed, and only the refresh token comes from the caller.
  application_data()->grantType = "refresh_token";
  SetString(&application_data()->refreshToken, refresh_token,
            "No refresh token given");
  UpdatePostFields();
}

// SetAccountInfoRequest

SetAccountInfoRequest::SetAccountInfoRequest(App& app, const char* api_key)
    : AuthRequest(app, /*deliver_heartbeat=*/true) {
  SetUrl(RelyingPartyUrl("setAccountInfo", api_key));
  // Every factory starts from returnSecureToken. The constructor leaves rendering to the
  // factories, which call UpdatePostFields after setting their own members.
  application_data()->returnSecureToken = true;
}

std::unique_ptr<SetAccountInfoRequest> SetAccountInfoRequest::ForEmailUpdate(
    App& app, const char* api_key, const char* email) {
  std::unique_ptr<SetAccountInfoRequest> request(
      new SetAccountInfoRequest(app, api_key));
  SetString(&request->application_data()->email, email, "No email given");
  request->UpdatePostFields();
  return request;
}

std::unique_ptr<SetAccountInfoRequest> SetAccountInfoRequest::ForPasswordUpdate(
    App& app, const char* api_key, const char* password,
    const char* language_code) {
  std::unique_ptr<SetAccountInfoRequest> request(
      new SetAccountInfoRequest(app, api_key));
  SetString(&request->application_data()->password, password,
            "No password given");
  // The same locale header as the out-of-band code requests, added only for a non-null code.
  if (language_code != nullptr) {
    request->add_header(kLocaleHeader, language_code);
  }
  request->UpdatePostFields();
  return request;
}

std::unique_ptr<SetAccountInfoRequest> SetAccountInfoRequest::ForProfileUpdate(
    App& app, const char* api_key, const char* display_name,
    const char* photo_url) {
  std::unique_ptr<SetAccountInfoRequest> request(
      new SetAccountInfoRequest(app, api_key));
  fbs::RequestT* data = request->application_data();
  // Example: display_name "" and photo_url "" push "DISPLAY_NAME" and then "PHOTO_URL".
  // display_name "x" with photo_url null sets only displayName and leaves deleteAttribute empty.
  // The display name is handled first, so its deletion always comes first in the list.
  if (display_name != nullptr) {
    if (*display_name == '\0') {
      data->deleteAttribute.push_back("DISPLAY_NAME");
    } else {
      data->displayName = display_name;
    }
  }
  if (photo_url != nullptr) {
    if (*photo_url == '\0') {
      data->deleteAttribute.push_back("PHOTO_URL");
    } else {
      data->photoUrl = photo_url;
    }
  }
  request->UpdatePostFields();
  return request;
}

std::unique_ptr<SetAccountInfoRequest> SetAccountInfoRequest::ForUnlink(
    App& app, const char* api_key, const char* provider_id) {
  std::unique_ptr<SetAccountInfoRequest> request(
      new SetAccountInfoRequest(app, api_key));
  // A null provider id leaves deleteProvider empty without a log, so the request unlinks nothing.
  if (provider_id != nullptr) {
    request->application_data()->deleteProvider.push_back(provider_id);
  }
  request->UpdatePostFields();
  return request;
}

std::unique_ptr<SetAccountInfoRequest> SetAccountInfoRequest::ForActionCode(
    App& app, const char* api_key, const char* oob_code) {
  std::unique_ptr<SetAccountInfoRequest> request(
      new SetAccountInfoRequest(app, api_key));
  // Required: a null code is logged, and the record then keeps only returnSecureToken.
  SetString(&request->application_data()->oobCode, oob_code,
            "No action code given");
  request->UpdatePostFields();
  return request;
}

// SignUpRequest

SignUpRequest::SignUpRequest(App& app, const char* api_key, const char* email,
                             const char* password)
    : AuthRequest(app, /*deliver_heartbeat=*/true) {
  // Uses the v1 accounts endpoint rather than a relying-party URL; email and password are both
  // required.
  SetUrl(ServiceUrl(GetServiceHost(&ServiceHosts::accounts),
                    "/v1/accounts:signUp", api_key));
  application_data()->returnSecureToken = true;
  SetString(&application_data()->email, email, "No email given");
  SetString(&application_data()->password, password, "No password given");
  UpdatePostFields();
}

// SignUpNewUserRequest

SignUpNewUserRequest::SignUpNewUserRequest(App& app, const char* api_key)
    : AuthRequest(app, /*deliver_heartbeat=*/true) {
  // With no arguments the record holds only returnSecureToken, which is the anonymous form.
  SetUrl(RelyingPartyUrl("signupNewUser", api_key));
  application_data()->returnSecureToken = true;
  UpdatePostFields();
}

SignUpNewUserRequest::SignUpNewUserRequest(App& app, const char* api_key,
                                           const char* email,
                                           const char* password,
                                           const char* display_name)
    : AuthRequest(app, /*deliver_heartbeat=*/true) {
  SetUrl(RelyingPartyUrl("signupNewUser", api_key));
  fbs::RequestT* data = application_data();
  data->returnSecureToken = true;
  // Each of the three is optional and unlogged here, unlike the required members of the other
  // requests.
  if (email != nullptr) data->email = email;
  if (password != nullptr) data->password = password;
  if (display_name != nullptr) data->displayName = display_name;
  UpdatePostFields();
}

// CreateAuthUriRequest

CreateAuthUriRequest::CreateAuthUriRequest(App& app, const char* api_key,
                                           const char* identifier)
    : AuthRequest(app, /*deliver_heartbeat=*/true) {
  SetUrl(RelyingPartyUrl("createAuthUri", api_key));
  SetString(&application_data()->identifier, identifier,
            "No identifier given.");
  // continueUri is fixed and never taken from the caller.
  application_data()->continueUri = "http://localhost";
  UpdatePostFields();
}

// VerifyCustomTokenRequest

VerifyCustomTokenRequest::VerifyCustomTokenRequest(App& app,
                                                   const char* api_key,
                                                   const char* token)
    : AuthRequest(app, /*deliver_heartbeat=*/true) {
  SetUrl(RelyingPartyUrl("verifyCustomToken", api_key));
  SetString(&application_data()->token, token, "No token given.");
  // Set after the token, but both go in before rendering, so their order does not matter.
  application_data()->returnSecureToken = true;
  UpdatePostFields();
}

// VerifyPasswordRequest

VerifyPasswordRequest::VerifyPasswordRequest(App& app, const char* api_key,
                                             const char* email,
                                             const char* password)
    : AuthRequest(app, /*deliver_heartbeat=*/true) {
  SetUrl(RelyingPartyUrl("verifyPassword", api_key));
  SetString(&application_data()->email, email, "No email given");
  SetString(&application_data()->password, password, "No password given");
  application_data()->returnSecureToken = true;
  UpdatePostFields();
}

}  // namespace auth
}  // namespace firebase
