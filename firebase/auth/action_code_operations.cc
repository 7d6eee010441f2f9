// The operations of Auth on e-mail action codes: applying a code, asking
// what it is for, and resetting a password with it.
#include "firebase/auth/action_code.h"
#include "firebase/auth/auth.h"
#include "firebase/auth/auth_data.h"
#include "firebase/auth/auth_operations.h"
#include "firebase/auth/requests.h"
#include "firebase/base/log.h"

namespace firebase {
namespace auth {

namespace {

// A null pointer counts as empty, just like "".
bool IsEmpty(const char* text) { return text == nullptr || *text == '\0'; }

// The pointer refers to the api_key string and stays valid only while that string is not changed.
const char* ApiKey(AuthData* auth_data) {
  return auth_data->auth_impl->api_key.c_str();
}

// Operations on an Auth that is being deleted are a caller error.
bool HasAuthData(const AuthData* auth_data) {
  // When this is false, callers return a default-constructed Future and create no promise.
  return FIREBASE_ASSERT(auth_data);
}

// An empty code fails the operation at once; true when it did.
bool RefuseEmptyCode(const PromiseBase& promise, const char* code) {
  // The operation fails with an invalid-action-code error before any request is sent.
  if (!IsEmpty(code)) return false;
  promise.Fail(kAuthErrorInvalidActionCode);
  return true;
}

// Sends the ResetPasswordRequest, built without a new password, and reads the action-code info
// from the reply. Success or failure is judged only by ReadActionCodeInfo's result on the
// response.
void CheckActionCodeCallback(AuthJob* job) {
  ResetPasswordResponse response;
  SendRequest(job->auth_data, job->request.get(), &response);
  ActionCodeInfo info;
  AuthError error = ReadActionCodeInfo(response, &info);
  Promise<ActionCodeInfo> promise = job->promise<ActionCodeInfo>();
  if (error != kAuthErrorNone) {
    promise.Fail(error);
  } else {
    promise.Complete(info);
  }
}

// Uses the same request and reply as CheckActionCodeCallback. On success the future's value is the
// code's e-mail address.
void VerifyPasswordResetCodeCallback(AuthJob* job) {
  ResetPasswordResponse response;
  SendRequest(job->auth_data, job->request.get(), &response);
  ActionCodeInfo info;
  AuthError error = ReadActionCodeInfo(response, &info);
  // A code of another kind must not pass for one that resets a password.
  if (error == kAuthErrorNone &&
      info.operation != kActionCodeOperationPasswordReset) {
    error = kAuthErrorInvalidActionCode;
  }
  Promise<std::string> promise = job->promise<std::string>();
  if (error != kAuthErrorNone) {
    promise.Fail(error);
  } else {
    promise.Complete(info.email);
  }
}

}  // namespace

Future<void> Auth::ApplyActionCode(const char* code) {
  // Each public call fails its future for an empty code and otherwise hands the request and a
  // reply callback to CallAsync. The future is returned at once, and the callback completes it
  // later.
  if (!HasAuthData(auth_data_)) return Future<void>();
  Promise<void> promise(&auth_data_->future_impl, kAuthFn_ApplyActionCode);
  if (RefuseEmptyCode(promise, code)) return promise.future();
  // VoidReplyCallback completes the void future from the reply without reading any value.
  CallAsync(auth_data_, promise.handle(),
            SetAccountInfoRequest::ForActionCode(*auth_data_->app,
                                                 ApiKey(auth_data_), code),
            &VoidReplyCallback<ApplyActionCodeResponse>);
  return promise.future();
}

Future<void> Auth::ApplyActionCodeLastResult() const {
  // Returns the future of the most recent call recorded under this function's id.
  return LastResultOf<void>(auth_data_, kAuthFn_ApplyActionCode);
}

Future<ActionCodeInfo> Auth::CheckActionCode(const char* code) {
  if (!HasAuthData(auth_data_)) return Future<ActionCodeInfo>();
  Promise<ActionCodeInfo> promise(&auth_data_->future_impl,
                                  kAuthFn_CheckActionCode);
  if (RefuseEmptyCode(promise, code)) return promise.future();
  // The request carries no new password; its reply is read by CheckActionCodeCallback.
  CallAsync(auth_data_, promise.handle(),
            std::make_unique<ResetPasswordRequest>(
                *auth_data_->app, ApiKey(auth_data_), code, nullptr),
            &CheckActionCodeCallback);
  return promise.future();
}

Future<ActionCodeInfo> Auth::CheckActionCodeLastResult() const {
  return LastResultOf<ActionCodeInfo>(auth_data_, kAuthFn_CheckActionCode);
}

Future<std::string> Auth::VerifyPasswordResetCode(const char* code) {
  if (!HasAuthData(auth_data_)) return Future<std::string>();
  Promise<std::string> promise(&auth_data_->future_impl,
                               kAuthFn_VerifyPasswordResetCode);
  if (RefuseEmptyCode(promise, code)) return promise.future();
  // Same request as CheckActionCode, but the callback rejects any code that is not a password
  // reset.
  CallAsync(auth_data_, promise.handle(),
            std::make_unique<ResetPasswordRequest>(
                *auth_data_->app, ApiKey(auth_data_), code, nullptr),
            &VerifyPasswordResetCodeCallback);
  return promise.future();
}

Future<std::string> Auth::VerifyPasswordResetCodeLastResult() const {
  return LastResultOf<std::string>(auth_data_, kAuthFn_VerifyPasswordResetCode);
}

Future<void> Auth::ConfirmPasswordReset(const char* code,
                                        const char* new_password) {
  if (!HasAuthData(auth_data_)) return Future<void>();
  Promise<void> promise(&auth_data_->future_impl, kAuthFn_ConfirmPasswordReset);
  // The code is checked before the password, so when both are empty the error is the invalid
  // action code.
  if (RefuseEmptyCode(promise, code)) return promise.future();
  if (IsEmpty(new_password)) {
    promise.Fail(kAuthErrorMissingPassword);
    return promise.future();
  }
  CallAsync(auth_data_, promise.handle(),
            std::make_unique<ResetPasswordRequest>(
                *auth_data_->app, ApiKey(auth_data_), code, new_password),
            &VoidReplyCallback<ResetPasswordResponse>);
  return promise.future();
}

Future<void> Auth::ConfirmPasswordResetLastResult() const {
  return LastResultOf<void>(auth_data_, kAuthFn_ConfirmPasswordReset);
}

}  // namespace auth
}  // namespace firebase
