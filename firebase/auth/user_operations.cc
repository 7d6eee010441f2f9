// The account operations of the signed-in user.
#include <optional>
#include <type_traits>

#include "firebase/auth/auth_data.h"
#include "firebase/auth/auth_operations.h"
#include "firebase/auth/requests.h"
#include "firebase/auth/token_refresh.h"
#include "firebase/auth/user.h"
#include "firebase/auth/user_persistence.h"
#include "firebase/base/log.h"

namespace firebase {
namespace auth {

namespace {

// Null and "" are treated alike, so UpdateEmail, UpdatePassword and Unlink reject both with their
// missing-argument error.
bool IsEmpty(const char* text) { return text == nullptr || *text == '\0'; }

// The only provider whose authorization codes the service revokes, and
// what such a code is called there.
constexpr char kAppleProviderId[] = "apple.com";
constexpr char kAuthorizationCodeTokenType[] = "CODE";

// What every account operation does first: the operation's future, or
// nothing when the User is unbound or nobody is signed in (then the
// operation's last result is emptied too).
template <typename T>
std::optional<Promise<T>> BeginUserOperation(AuthData* auth_data,
                                             int operation) {
  if (auth_data == nullptr) return std::nullopt;
  // The promise is built before the lock is taken. When the check under the lock finds nobody
  // signed in, the promise is dropped and the caller gets an invalid future.
  Promise<T> promise(&auth_data->future_impl, operation);
  MutexLock lock(auth_data->future_impl.mutex());
  if (auth_data->user_data == nullptr) {
    auth_data->future_impl.ClearLastResult(operation);
    return std::nullopt;
  }
  return promise;
}

// The language code as the e-mail requests take it: null when unset.
class Language {
 public:
  // The code is copied here, so the pointer from get() stays valid while this object lives.
  // Callers keep it as a local through the statement that builds the request.
  explicit Language(AuthData* auth_data) : code_(LanguageCode(auth_data)) {}
  const char* get() const { return code_.empty() ? nullptr : code_.c_str(); }

 private:
  std::string code_;
};

// Points into the string held by auth_impl, so it is valid only while that string is unchanged.
const char* ApiKey(AuthData* auth_data) {
  return auth_data->auth_impl->api_key.c_str();
}

// Copies the Auth's User handle. That handle reads the shared record when the caller looks, not as
// it was at completion.
AuthResult CurrentUserResult(AuthData* auth_data) {
  AuthResult result;
  result.user = auth_data->current_user;
  return result;
}

// Runs on the Auth's worker. A reply error is first passed to ApplySignOutRule and then fails the
// future. A reply that MergeAccount cannot apply fails with the generic kAuthErrorFailure, and
// nothing is saved.
void ReloadCallback(AuthJob* job) {
  GetAccountInfoResponse response;
  SendRequest(job->auth_data, job->request.get(), &response);
  GetAccountInfoResult account = ReadAccountInfo(response);
  Promise<void> promise = job->promise<void>();
  if (account.error != kAuthErrorNone) {
    ApplySignOutRule(job->auth_data, account.error);
    promise.Fail(account.error);
    return;
  }
  if (!MergeAccount(job->auth_data, account)) {
    promise.Fail(kAuthErrorFailure);
    return;
  }
  // Keeps the next run from starting with a stale profile.
  SaveUserDataNow(job->auth_data);
  promise.Complete();
}

void DeleteCallback(AuthJob* job) {
  DeleteAccountResponse response;
  SendRequest(job->auth_data, job->request.get(), &response);
  Promise<void> promise = job->promise<void>();
  // Only a successful delete signs the user out here. On failure the session stays and the
  // service's error code fails the future. Sign-out comes before Complete, so a continuation of
  // the future finds nobody signed in.
  if (!response.IsSuccessful()) {
    promise.Fail(response.error_code());
    return;
  }
  SignOutUser(job->auth_data);
  promise.Complete();
}

// E-mail, password, profile and unlink: the reply describes the account
// as it now is. ResultT is void, or AuthResult for Unlink.
template <typename ResultT>
void AccountUpdateCallback(AuthJob* job) {
  SetAccountInfoResponse response;
  SendRequest(job->auth_data, job->request.get(), &response);
  SetAccountInfoResult update = ReadSetAccountInfo(response);
  Promise<ResultT> promise = job->promise<ResultT>();
  if (update.error != kAuthErrorNone) {
    ApplySignOutRule(job->auth_data, update.error);
    promise.Fail(update.error);
    return;
  }
  // ApplyAccountUpdate writes the reply into the stored record. The record is saved and the future
  // completed only after that succeeds, so a failed apply leaves this operation with nothing
  // persisted.
  if (!ApplyAccountUpdate(job->auth_data, update)) {
    promise.Fail(kAuthErrorFailure);
    return;
  }
  SaveUserDataNow(job->auth_data);
  // if constexpr picks the branch at compile time, so the void instantiations never call
  // CurrentUserResult.
  if constexpr (std::is_void_v<ResultT>) {
    promise.Complete();
  } else {
    promise.Complete(CurrentUserResult(job->auth_data));
  }
}

// Linking a password: the reply is a sign-up reply for the same account.
void LinkPasswordCallback(AuthJob* job) {
  SignUpNewUserResponse response;
  SendRequest(job->auth_data, job->request.get(), &response);
  AuthenticationResult result = ReadSignInResult(response);
  Promise<AuthResult> promise = job->promise<AuthResult>();
  // A failed lookup here fails the future with its error and, unlike the other link and
  // re-authentication callbacks, does not go through ApplySignOutRule.
  if (!LookUpAccountAfterSignIn(job->auth_data, &result)) {
    promise.Fail(result.error);
    return;
  }
  AuthResult auth_result;
  // Linking passes kAuthErrorNoSignedInUser and store_same_user false. Re-authentication passes
  // kAuthErrorUserMismatch and true, the error the header gives for a credential of another user.
  AuthError error =
      ApplyToSignedInUser(job->auth_data, result, kAuthErrorNoSignedInUser,
                          /*store_same_user=*/false, &auth_result);
  if (error != kAuthErrorNone) {
    promise.Fail(error);
    return;
  }
  // Listeners are notified after the result is applied and before Complete, so a continuation of
  // the future runs after they were told.
  NotifyIdTokenListeners(job->auth_data);
  promise.Complete(auth_result);
}

// Linking an identity provider's assertion, an e-mail link or a phone
// number, and changing the phone number: the reply is a sign-in reply for
// the same account. ResultT is AuthResult, or User for the change of
// number.
template <typename ResponseT, typename ResultT = AuthResult>
void LinkCallback(AuthJob* job) {
  ResponseT response;
  SendRequest(job->auth_data, job->request.get(), &response);
  AuthenticationResult result = ReadSignInResult(response);
  Promise<ResultT> promise = job->promise<ResultT>();
  if (!LookUpAccountAfterSignIn(job->auth_data, &result)) {
    // Like ReloadCallback, a failed sign-in reply goes through ApplySignOutRule before the future
    // fails.
    ApplySignOutRule(job->auth_data, result.error);
    promise.Fail(result.error);
    return;
  }
  AuthResult auth_result;
  // Unlike LinkPasswordCallback, this passes the job's expected_state() along with the result.
  AuthError error = ApplyToSignedInUser(
      job->auth_data, result, kAuthErrorNoSignedInUser,
      /*store_same_user=*/false, &auth_result, job->expected_state());
  if (error != kAuthErrorNone) {
    promise.Fail(error);
    return;
  }
  // The change of number completes with the User handle alone. Linking completes with the whole
  // AuthResult.
  if constexpr (std::is_same_v<ResultT, User>) {
    promise.Complete(auth_result.user);
  } else {
    promise.Complete(auth_result);
  }
}

// Re-authentication: signs in again and keeps the result only when it is
// the signed-in user, decided in the lock hold that installs it; stored,
// notified and completed after it, since listeners and completion
// callbacks take other locks before that one.
template <typename ResponseT, typename ResultT>
void ReauthenticateCallback(AuthJob* job) {
  ResponseT response;
  SendRequest(job->auth_data, job->request.get(), &response);
  AuthenticationResult result = ReadSignInResult(response);
  Promise<ResultT> promise = job->promise<ResultT>();
  AuthData* auth_data = job->auth_data;
  if (!LookUpAccountAfterSignIn(auth_data, &result)) {
    ApplySignOutRule(auth_data, result.error);
    promise.Fail(result.error);
    return;
  }
  AuthResult auth_result;
  AuthError verdict = ApplyToSignedInUser(
      auth_data, result, kAuthErrorUserMismatch,
      /*store_same_user=*/true, &auth_result, job->expected_state());
  if (verdict != kAuthErrorNone) {
    promise.Fail(verdict);
    return;
  }
  if constexpr (std::is_void_v<ResultT>) {
    promise.Complete();
  } else {
    promise.Complete(auth_result);
  }
}

template <typename ResultT>
Future<ResultT> Reauthenticate(AuthData* auth_data, int operation,
                               const Credential& credential) {
  // The checks run in a fixed order. An unbound User gives an invalid future and touches nothing.
  // Nobody signed in clears the last result and gives an invalid future. An invalid credential
  // gives an invalid future. A promise exists only for calls that pass all three.
  if (auth_data == nullptr) return Future<ResultT>();
  {
    MutexLock lock(auth_data->future_impl.mutex());
    if (auth_data->user_data == nullptr) {
      auth_data->future_impl.ClearLastResult(operation);
      return Future<ResultT>();
    }
  }
  // Asked first, as LinkWithCredential does: an invalid credential logs
  // its two lines here.
  credential.provider();
  if (!credential.is_valid()) {
    LogError("auth_data && raw_credential");
    return Future<ResultT>();
  }
  Promise<ResultT> promise(&auth_data->future_impl, operation);
  std::unique_ptr<AuthRequest> request = RequestForCredential(
      auth_data, promise, credential, CredentialUse::kReauthenticate);
  // A null request returns the future without failing it here. The promise was handed to
  // RequestForCredential together with the credential.
  if (request == nullptr) return promise.future();
  // Sent without the user's token: it proves the credential alone.
  CallAsync(auth_data, promise.handle(), std::move(request),
            ForCredentialReply(credential, [](auto* reply) {
              using ResponseT = std::remove_pointer_t<decltype(reply)>;
              return &ReauthenticateCallback<ResponseT, ResultT>;
            }));
  return promise.future();
}

// A sign-in through the browser for the signed-in user; refused as not
// offered on desktop when no OAuth client is configured for the provider.
Future<AuthResult> StartUserProviderFlow(AuthData* auth_data, int operation,
                                         ProviderFlowKind kind,
                                         FederatedAuthProvider* provider) {
  // The provider is checked before BeginUserOperation, so a null provider gives an invalid future
  // and leaves the last result alone.
  if (!FIREBASE_ASSERT(provider)) return Future<AuthResult>();
  auto promise = BeginUserOperation<AuthResult>(auth_data, operation);
  if (!promise) return Future<AuthResult>();
  // When Start declines, the future fails at once. When Start accepts, the handle has been passed
  // to the flow and the still-pending future is returned.
  if (!auth_data->auth_impl->provider_flows.Start(auth_data, kind, provider,
                                                  promise->handle())) {
    promise->Fail(kAuthErrorUnimplemented, kUnsupportedOnDesktopMessage);
  }
  return promise->future();
}

// Whether somebody is signed in; otherwise fails `promise`.
bool RequireSignedInUser(AuthData* auth_data, const PromiseBase& promise) {
  {
    // The lock covers only the check, and Fail runs after it is released, since completion
    // callbacks take other locks before this one.
    MutexLock lock(auth_data->future_impl.mutex());
    if (auth_data->user_data != nullptr) return true;
  }
  promise.Fail(kAuthErrorNoSignedInUser);
  return false;
}

}  // namespace

Future<std::string> User::GetToken(bool force_refresh) {
  // There is no signed-in check here. StartGetToken receives the case where nobody is signed in
  // along with the refresh rules.
  if (auth_data_ == nullptr) return Future<std::string>();
  return StartGetToken(auth_data_, force_refresh, kUserFn_GetToken);
}

Future<void> User::Reload() {
  auto promise = BeginUserOperation<void>(auth_data_, kUserFn_Reload);
  if (!promise) return Future<void>();
  // The job sets the ID token.
  CallAsyncWithToken(auth_data_, promise->handle(),
                     std::make_unique<GetAccountInfoRequest>(
                         *auth_data_->app, ApiKey(auth_data_), ""),
                     &ReloadCallback);
  return promise->future();
}

Future<void> User::Delete() {
  auto promise = BeginUserOperation<void>(auth_data_, kUserFn_Delete);
  if (!promise) return Future<void>();
  CallAsyncWithToken(auth_data_, promise->handle(),
                     std::make_unique<DeleteAccountRequest>(*auth_data_->app,
                                                            ApiKey(auth_data_)),
                     &DeleteCallback);
  return promise->future();
}

Future<void> User::UpdateEmail(const char* email) {
  auto promise = BeginUserOperation<void>(auth_data_, kUserFn_UpdateEmail);
  if (!promise) return Future<void>();
  // Checked after BeginUserOperation, so an empty address fails a real future, kept as the last
  // result, instead of returning an invalid one.
  if (IsEmpty(email)) {
    promise->Fail(kAuthErrorMissingEmail);
    return promise->future();
  }
  CallAsyncWithToken(auth_data_, promise->handle(),
                     SetAccountInfoRequest::ForEmailUpdate(
                         *auth_data_->app, ApiKey(auth_data_), email),
                     &AccountUpdateCallback<void>);
  return promise->future();
}

Future<void> User::UpdatePassword(const char* password) {
  auto promise = BeginUserOperation<void>(auth_data_, kUserFn_UpdatePassword);
  if (!promise) return Future<void>();
  if (IsEmpty(password)) {
    promise->Fail(kAuthErrorMissingPassword);
    return promise->future();
  }
  Language language(auth_data_);
  CallAsyncWithToken(
      auth_data_, promise->handle(),
      SetAccountInfoRequest::ForPasswordUpdate(
          *auth_data_->app, ApiKey(auth_data_), password, language.get()),
      &AccountUpdateCallback<void>);
  return promise->future();
}

Future<void> User::UpdateUserProfile(const UserProfile& profile) {
  auto promise =
      BeginUserOperation<void>(auth_data_, kUserFn_UpdateUserProfile);
  if (!promise) return Future<void>();
  // There is no argument check. The null members of UserProfile are passed on as null, which
  // leaves those values alone.
  CallAsyncWithToken(auth_data_, promise->handle(),
                     SetAccountInfoRequest::ForProfileUpdate(
                         *auth_data_->app, ApiKey(auth_data_),
                         profile.display_name, profile.photo_url),
                     &AccountUpdateCallback<void>);
  return promise->future();
}

Future<AuthResult> User::Unlink(const char* provider) {
  auto promise = BeginUserOperation<AuthResult>(auth_data_, kUserFn_Unlink);
  if (!promise) return Future<AuthResult>();
  // Both checks are made before any request is sent. A provider that IsProviderLinked does not
  // report fails at once with kAuthErrorNoSuchProvider.
  if (IsEmpty(provider) || !IsProviderLinked(auth_data_, provider)) {
    promise->Fail(kAuthErrorNoSuchProvider);
    return promise->future();
  }
  CallAsyncWithToken(auth_data_, promise->handle(),
                     SetAccountInfoRequest::ForUnlink(
                         *auth_data_->app, ApiKey(auth_data_), provider),
                     &AccountUpdateCallback<AuthResult>);
  return promise->future();
}

Future<void> User::SendEmailVerification(const ActionCodeSettings* settings) {
  auto promise =
      BeginUserOperation<void>(auth_data_, kUserFn_SendEmailVerification);
  if (!promise) return Future<void>();
  Language language(auth_data_);
  CallAsyncWithToken(
      auth_data_, promise->handle(),
      GetOobConfirmationCodeRequest::ForEmailVerification(
          *auth_data_->app, ApiKey(auth_data_), language.get(), settings),
      &VoidReplyCallback<GetOobConfirmationCodeResponse>);
  return promise->future();
}

Future<void> User::SendEmailVerificationBeforeUpdatingEmail(
    const char* new_email, const ActionCodeSettings* settings) {
  auto promise = BeginUserOperation<void>(
      auth_data_, kUserFn_SendEmailVerificationBeforeUpdatingEmail);
  if (!promise) return Future<void>();
  Language language(auth_data_);
  CallAsyncWithToken(auth_data_, promise->handle(),
                     GetOobConfirmationCodeRequest::ForVerifyAndChangeEmail(
                         *auth_data_->app, ApiKey(auth_data_), new_email,
                         language.get(), settings),
                     &VoidReplyCallback<GetOobConfirmationCodeResponse>);
  return promise->future();
}

Future<AuthResult> User::LinkWithCredential(const Credential& credential) {
  if (auth_data_ == nullptr) return Future<AuthResult>();
  // The order matters. provider() is read before the validity check so an invalid credential logs
  // here. ValidateCredential runs before the signed-in check, so a rejected credential fails the
  // future even when nobody is signed in. A valid credential with nobody signed in still gives an
  // invalid future.
  std::string provider = credential.provider();
  if (!credential.is_valid()) {
    LogError("auth_data && raw_credential");
    return Future<AuthResult>();
  }
  Promise<AuthResult> promise(&auth_data_->future_impl,
                              kUserFn_LinkWithCredential);
  if (!ValidateCredential(promise, provider, credential)) {
    return promise.future();
  }
  {
    MutexLock lock(auth_data_->future_impl.mutex());
    if (auth_data_->user_data == nullptr) {
      auth_data_->future_impl.ClearLastResult(kUserFn_LinkWithCredential);
      return Future<AuthResult>();
    }
  }
  if (IsProviderLinked(auth_data_, provider)) {
    promise.Fail(kAuthErrorProviderAlreadyLinked);
    return promise.future();
  }
  // An e-mail credential is linked through a sign-up request sent with the user's token, and
  // LinkPasswordCallback reads the reply. Its e-mail and password are passed as C strings borrowed
  // from the credential.
  if (auto* email =
          dynamic_cast<const EmailAuthCredential*>(credential.impl())) {
    CallAsyncWithToken(auth_data_, promise.handle(),
                       std::make_unique<SignUpRequest>(
                           *auth_data_->app, ApiKey(auth_data_),
                           email->email().c_str(), email->password().c_str()),
                       &LinkPasswordCallback);
    return promise.future();
  }
  std::unique_ptr<AuthRequest> request =
      CreateRequestFromCredential(auth_data_, provider, credential);
  // Any other credential needs a request built for its provider. A null request fails with the
  // generic kAuthErrorFailure.
  if (request == nullptr) {
    promise.Fail(kAuthErrorFailure);
    return promise.future();
  }
  CallAsyncWithToken(auth_data_, promise.handle(), std::move(request),
                     ForCredentialReply(credential, [](auto* reply) {
                       using ResponseT = std::remove_pointer_t<decltype(reply)>;
                       return &LinkCallback<ResponseT>;
                     }));
  return promise.future();
}

Future<void> User::Reauthenticate(const Credential& credential) {
  return auth::Reauthenticate<void>(auth_data_, kUserFn_Reauthenticate,
                                    credential);
}

Future<AuthResult> User::ReauthenticateAndRetrieveData(
    const Credential& credential) {
  return auth::Reauthenticate<AuthResult>(
      auth_data_, kUserFn_ReauthenticateAndRetrieveData, credential);
}

Future<AuthResult> User::LinkWithProvider(FederatedAuthProvider* provider) {
  return StartUserProviderFlow(auth_data_, kUserFn_LinkWithProvider,
                               ProviderFlowKind::kLink, provider);
}

Future<AuthResult> User::ReauthenticateWithProvider(
    FederatedAuthProvider* provider) {
  return StartUserProviderFlow(auth_data_, kUserFn_ReauthenticateWithProvider,
                               ProviderFlowKind::kReauthenticate, provider);
}

// Works on a handle whose future is already out. With nobody signed in it therefore fails that
// future through RequireSignedInUser instead of returning an invalid one as LinkWithCredential
// does.
void StartCredentialLink(AuthData* auth_data, const FutureHandle& handle,
                         const Credential& credential,
                         const SignInState& expected) {
  Promise<AuthResult> promise(&auth_data->future_impl, handle);
  if (!RequireSignedInUser(auth_data, promise)) return;
  // Linked meanwhile, in another way.
  if (IsProviderLinked(auth_data, credential.provider())) {
    promise.Fail(kAuthErrorProviderAlreadyLinked);
    return;
  }
  std::unique_ptr<AuthRequest> request =
      CreateRequestFromCredential(auth_data, credential.provider(), credential);
  if (request == nullptr) {
    promise.Fail(kAuthErrorFailure);
    return;
  }
  // The reply is always read as a VerifyAssertionResponse here, not chosen per credential by
  // ForCredentialReply. The expected sign-in state goes with the job.
  CallAsyncWithToken(auth_data, handle, std::move(request),
                     &LinkCallback<VerifyAssertionResponse>, &expected);
}

void StartCredentialReauthentication(AuthData* auth_data,
                                     const FutureHandle& handle,
                                     const Credential& credential,
                                     const SignInState& expected) {
  // Same shape as StartCredentialLink, without the already-linked check. The reply is read as a
  // VerifyAssertionResponse and judged by ReauthenticateCallback.
  Promise<AuthResult> promise(&auth_data->future_impl, handle);
  if (!RequireSignedInUser(auth_data, promise)) return;
  std::unique_ptr<AuthRequest> request =
      RequestForCredential(auth_data, promise, credential);
  // A null request returns without failing the promise here, as in Reauthenticate.
  if (request == nullptr) return;
  // Sent without the user's token: it proves the credential alone.
  CallAsync(auth_data, handle, std::move(request),
            &ReauthenticateCallback<VerifyAssertionResponse, AuthResult>,
            &expected);
}

// Acts on the signed-in user like the operations above, though the
// interface asks the Auth for it.
Future<void> Auth::RevokeTokenWithAuthorizationCode(
    const char* authorization_code) {
  // Needs a signed-in user like the User operations. A null authorization code is sent as an empty
  // string instead of being rejected, and the provider and token type are always the two constants
  // above.
  auto promise = BeginUserOperation<void>(
      auth_data_, kAuthFn_RevokeTokenWithAuthorizationCode);
  if (!promise) return Future<void>();
  CallAsyncWithToken(
      auth_data_, promise->handle(),
      std::make_unique<RevokeTokenRequest>(
          *auth_data_->app, ApiKey(auth_data_), kAppleProviderId,
          kAuthorizationCodeTokenType,
          authorization_code != nullptr ? authorization_code : ""),
      &VoidReplyCallback<RevokeTokenResponse>);
  return promise->future();
}

Future<void> Auth::RevokeTokenWithAuthorizationCodeLastResult() const {
  // Reads the future kept by the last call of RevokeTokenWithAuthorizationCode. BeginUserOperation
  // clears it when that call found nobody signed in.
  return LastResultOf<void>(auth_data_,
                            kAuthFn_RevokeTokenWithAuthorizationCode);
}

Future<User> User::UpdatePhoneNumberCredential(const Credential& credential) {
  // The checks differ from LinkWithCredential: the signed-in check comes before the provider
  // check. With nobody signed in, any valid credential gives an invalid future. A valid non-phone
  // credential then fails the future with kAuthErrorInvalidCredential.
  if (auth_data_ == nullptr) return Future<User>();
  // As LinkWithCredential: an invalid credential logs its two lines here.
  std::string provider = credential.provider();
  if (!credential.is_valid()) {
    LogError("auth_data && raw_credential");
    return Future<User>();
  }
  auto promise =
      BeginUserOperation<User>(auth_data_, kUserFn_UpdatePhoneNumberCredential);
  if (!promise) return Future<User>();
  if (provider != kProviderIdPhone) {
    promise->Fail(kAuthErrorInvalidCredential, kNotAPhoneCredentialMessage);
    return promise->future();
  }
  std::unique_ptr<AuthRequest> request =
      RequestForCredential(auth_data_, *promise, credential);
  // A null request returns the pending future as is, as in Reauthenticate.
  if (request == nullptr) return promise->future();
  // With the user's token the service puts the number on that account,
  // in place of the one it had.
  CallAsyncWithToken(auth_data_, promise->handle(), std::move(request),
                     &LinkCallback<SignInWithPhoneNumberResponse, User>);
  return promise->future();
}

}  // namespace auth
}  // namespace firebase
