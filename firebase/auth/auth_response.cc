/*
 * Judges an auth service reply as a success or as the AuthError it stands for. MarkCompleted
 * records whether the body was empty, then hands on to the base class. IsSuccessful needs a sent
 * request, a completed body, status 200, a clean parse and the subclass's HasRequiredData.
 * error_code checks, in turn, a request never sent, no reply at all, and then the reply's error
 * object. Each subclass override names the field its reader cannot do without.
 */
#include "firebase/auth/auth_response.h"

#include "firebase/auth/response.fbs.inc.h"
#include "firebase/auth/response_body.h"

namespace firebase {
namespace auth {

AuthResponse::AuthResponse() : ResponseJson(kResponseSchema) {}

void AuthResponse::MarkCompleted() {
  // Kept for the default HasRequiredData, which fails an empty 200 reply.
  body_empty_ = body().empty();
  ResponseJson::MarkCompleted();
}

bool AuthResponse::ReadBodyDirectly(std::string_view body,
                                    fbs::ResponseT* data) {
  return ReadResponseBody(body, data);
}

void AuthResponse::MarkNotSent() {
  MarkFailed();
  not_sent_ = true;
}

bool AuthResponse::IsSuccessful() const {
  return !not_sent_ && body_completed() && status() == 200 &&
         !body_parse_failed() && HasRequiredData();
}

AuthError AuthResponse::error_code() const {
  if (IsSuccessful()) return kAuthErrorNone;
  // Checked before the transfer state, so a request that never left reads as a plain failure, not
  // a network one.
  if (not_sent_) return kAuthErrorFailure;
  // No reply at all: refused, reset, unresolved, timed out or cancelled.
  if (!header_completed() && !body_completed()) {
    return kAuthErrorNetworkRequestFailed;
  }
  const fbs::ErrorT* error = application_data()->error.get();
  // A 200 reaches this line only by failing its parse or its required data, so any error object it
  // carries is not mapped.
  if (status() == 200 || error == nullptr) return kAuthErrorFailure;
  std::string_view reason;
  if (!error->errors.empty() && error->errors.front() != nullptr) {
    reason = error->errors.front()->reason;
  }
  return MapServiceError(error->message, reason);
}

bool SignInResponse::HasRequiredData() const {
  return !application_data()->idToken.empty();
}

bool VerifyAssertionResponse::HasRequiredData() const {
  return SignInResponse::HasRequiredData() ||
         application_data()->needConfirmation;
}

bool SignInWithPhoneNumberResponse::HasRequiredData() const {
  return SignInResponse::HasRequiredData() ||
         !application_data()->temporaryProof.empty();
}

bool GetRecaptchaParamsResponse::HasRequiredData() const {
  return !application_data()->recaptchaSiteKey.empty();
}

bool SendVerificationCodeResponse::HasRequiredData() const {
  return !application_data()->sessionInfo.empty();
}

bool GetAccountInfoResponse::HasRequiredData() const {
  const auto& users = application_data()->users;
  return !users.empty() && users.front() != nullptr &&
         !users.front()->localId.empty();
}

bool SetAccountInfoResponse::HasRequiredData() const {
  return !application_data()->localId.empty();
}

bool SecureTokenResponse::HasRequiredData() const {
  return !application_data()->id_token.empty();
}

}  // namespace auth
}  // namespace firebase
