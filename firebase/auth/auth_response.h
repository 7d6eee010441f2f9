#ifndef FIREBASE_AUTH_AUTH_RESPONSE_H_
#define FIREBASE_AUTH_AUTH_RESPONSE_H_

#include "firebase/auth/auth_error.h"
#include "firebase/auth/response_generated.h"
#include "firebase/rest/response_json.h"

namespace firebase {
namespace auth {

// A reply of the Identity Toolkit or Secure Token service, parsed into the
// response record (application_data) through the embedded response schema.
//
// A reply is successful only when it is a 200 whose body parsed and holds
// what its reader needs (see HasRequiredData): a truncated or garbled 200
// must not sign anybody in. A transfer that never got a reply is a network
// failure; any other unsuccessful reply is judged by its error object.
//
// Thread-safety: none; filled and read inside one job.
class AuthResponse : public rest::ResponseJson<fbs::Response, fbs::ResponseT> {
 public:
  AuthResponse();

  void MarkCompleted() override;

  // The request could not be sent (its body could not be made): the reply
  // is a failure without a network error.
  void MarkNotSent();

  bool IsSuccessful() const;
  // kAuthErrorNone when successful; kAuthErrorNetworkRequestFailed when the
  // transfer failed; else the mapping of the error object
  // (kAuthErrorFailure without one).
  AuthError error_code() const;

 protected:
  bool ReadBodyDirectly(std::string_view body, fbs::ResponseT* data) override;

  // Whether a 200 reply that parsed holds what the reader needs. By
  // default a non-empty body.
  virtual bool HasRequiredData() const { return !body_empty_; }
  bool body_empty() const { return body_empty_; }

 private:
  bool body_empty_ = true;
  bool not_sent_ = false;
};

// Replies that carry nothing but success: an empty 200 will do.
class SuccessOnlyResponse : public AuthResponse {
 protected:
  bool HasRequiredData() const override { return true; }
};

class DeleteAccountResponse : public SuccessOnlyResponse {};
class GetOobConfirmationCodeResponse : public SuccessOnlyResponse {};
// The reply to setAccountInfo with an action code: what changed is read
// with the next reload, not from here.
class ApplyActionCodeResponse : public SuccessOnlyResponse {};
class RevokeTokenResponse : public SuccessOnlyResponse {};

// Sign-in replies need the ID token.
class SignInResponse : public AuthResponse {
 protected:
  bool HasRequiredData() const override;
};

class SignUpNewUserResponse : public SignInResponse {};
class VerifyPasswordResponse : public SignInResponse {};
class VerifyCustomTokenResponse : public SignInResponse {};
class EmailLinkSignInResponse : public SignInResponse {};

// An assertion reply asking for confirmation carries no token; it is read
// as a failure of its own (kAuthErrorAccountExistsWithDifferentCredentials).
class VerifyAssertionResponse : public SignInResponse {
 protected:
  bool HasRequiredData() const override;
};

// Needs users[0].localId.
class GetAccountInfoResponse : public AuthResponse {
 protected:
  bool HasRequiredData() const override;
};

// Needs localId.
class SetAccountInfoResponse : public AuthResponse {
 protected:
  bool HasRequiredData() const override;
};

// Needs id_token.
class SecureTokenResponse : public AuthResponse {
 protected:
  bool HasRequiredData() const override;
};

// A phone sign-in: its tokens, or, when the number belongs to another
// account than the one it was to be linked to, a temporary proof instead
// (read as kAuthErrorCredentialAlreadyInUse).
class SignInWithPhoneNumberResponse : public SignInResponse {
 protected:
  bool HasRequiredData() const override;
};

// Needs recaptchaSiteKey.
class GetRecaptchaParamsResponse : public AuthResponse {
 protected:
  bool HasRequiredData() const override;
};

// Needs sessionInfo: the verification ID of the code sent.
class SendVerificationCodeResponse : public AuthResponse {
 protected:
  bool HasRequiredData() const override;
};

class CreateAuthUriResponse : public AuthResponse {};
// What an action code is for (requestType, email, newEmail).
class ResetPasswordResponse : public AuthResponse {};

}  // namespace auth
}  // namespace firebase

#endif  // FIREBASE_AUTH_AUTH_RESPONSE_H_
