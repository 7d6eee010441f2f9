// The operations of Auth that start or end a sign-in.
#include <optional>
#include <type_traits>

#include "firebase/auth/auth.h"
#include "firebase/auth/auth_data.h"
#include "firebase/auth/auth_operations.h"
#include "firebase/auth/email_link.h"
#include "firebase/auth/requests.h"
#include "firebase/base/log.h"

namespace firebase {
namespace auth {

// The failure message SendSignInLinkToEmail gives when its settings leave handle_code_in_app
// false.
const char kSignInLinkNeedsCodeInAppMessage[] =
    "A sign-in link is finished in the app: its action code settings must "
    "have handleCodeInApp set to true.";

namespace {

// Null and "" are treated alike, so each caller needs one check for a missing argument.
bool IsEmpty(const char* text) { return text == nullptr || *text == '\0'; }

// Operations on an Auth that is being deleted are a caller error.
bool HasAuthData(const AuthData* auth_data) {
  // When this is false, callers return a default Future and create no promise.
  return FIREBASE_ASSERT(auth_data);
}

// The checks of the e-mail and password operations, in order.
bool CheckEmailAndPassword(const PromiseBase& promise, const char* email,
                           const char* password) {
  // The e-mail is checked first, so a call missing both fails with kAuthErrorMissingEmail.
  if (IsEmpty(email)) {
    promise.Fail(kAuthErrorMissingEmail);
    return false;
  }
  if (IsEmpty(password)) {
    promise.Fail(kAuthErrorMissingPassword);
    return false;
  }
  return true;
}

// The callback of a job whose reply signs somebody in.
template <typename ResponseT, typename ResultT>
void SignInCallback(AuthJob* job) {
  // Runs as the job's callback: it sends the request into a ResponseT and hands the reader's
  // result to CompleteSignIn. ResponseT selects the ReadSignInResult overload, so each reply type
  // gets its own rules, such as the cleared uid for custom tokens.
  ResponseT response;
  SendRequest(job->auth_data, job->request.get(), &response);
  CompleteSignIn<ResultT>(job->auth_data, job->handle,
                          ReadSignInResult(response), job->expected_state());
}

void FetchProvidersCallback(AuthJob* job) {
  CreateAuthUriResponse response;
  SendRequest(job->auth_data, job->request.get(), &response);
  Auth::FetchProvidersResult result;
  // ReadProviders clears result.providers before checking success, so a failed reply fails the
  // promise with the reader's error and nothing partial.
  AuthError error = ReadProviders(response, &result.providers);
  Promise<Auth::FetchProvidersResult> promise =
      job->promise<Auth::FetchProvidersResult>();
  if (error != kAuthErrorNone) {
    promise.Fail(error);
  } else {
    promise.Complete(result);
  }
}

// Both credential sign-ins; ResultT is what the future carries.
template <typename ResultT>
Future<ResultT> SignInWithCredentialAs(AuthData* auth_data, int operation,
                                       const Credential& credential) {
  // Asked first: an invalid credential logs its two lines here.
  credential.provider();
  // Ends before any promise is created, so the caller gets a default Future.
  if (auth_data == nullptr || !credential.is_valid()) {
    LogError("auth_data && raw_credential");
    return Future<ResultT>();
  }
  Promise<ResultT> promise(&auth_data->future_impl, operation);
  std::unique_ptr<AuthRequest> request =
      RequestForCredential(auth_data, promise, credential);
  // No job is queued when no request is built; the future is returned as RequestForCredential left
  // the promise.
  if (request == nullptr) return promise.future();
  // ForCredentialReply picks the reply type for this credential and calls the generic lambda with
  // a pointer of that type. The lambda turns it into the matching SignInCallback instantiation, so
  // ResponseT and ResultT are fixed at compile time for each credential kind.
  CallAsync(auth_data, promise.handle(), std::move(request),
            ForCredentialReply(credential, [](auto* reply) {
              using ResponseT = std::remove_pointer_t<decltype(reply)>;
              return &SignInCallback<ResponseT, ResultT>;
            }));
  return promise.future();
}

// An anonymous user signed in stays (no new account for every call);
// anybody else is replaced by a new anonymous account.
void SignInAnonymouslyNow(AuthData* auth_data, const FutureHandle& handle) {
  // Rebuilt from the handle, because this runs later from after_load, after the public call has
  // returned.
  Promise<AuthResult> promise(&auth_data->future_impl, handle);
  bool anonymous_signed_in;
  {
    // The flag is copied out under the lock, so the lock is not held while the promise is
    // completed or the request is started.
    MutexLock lock(auth_data->future_impl.mutex());
    anonymous_signed_in =
        auth_data->user_data != nullptr && auth_data->user_data->is_anonymous;
  }
  if (anonymous_signed_in) {
    AuthResult result;
    result.user = auth_data->current_user;
    promise.Complete(result);
    return;
  }
  // Otherwise a new sign-up with only the API key. Its reply has no e-mail, so ReadSignInResult
  // marks the user anonymous.
  CallAsync(auth_data, handle,
            std::make_unique<SignUpNewUserRequest>(
                *auth_data->app, auth_data->auth_impl->api_key.c_str()),
            &SignInCallback<SignUpNewUserResponse, AuthResult>);
}

}  // namespace

Future<Auth::FetchProvidersResult> Auth::FetchProvidersForEmail(
    const char* email) {
  if (!HasAuthData(auth_data_)) return Future<FetchProvidersResult>();
  Promise<FetchProvidersResult> promise(&auth_data_->future_impl,
                                        kAuthFn_FetchProvidersForEmail);
  // An empty e-mail fails locally, without a request.
  if (IsEmpty(email)) {
    promise.Fail(kAuthErrorMissingEmail);
    return promise.future();
  }
  CallAsync(
      auth_data_, promise.handle(),
      std::make_unique<CreateAuthUriRequest>(
          *auth_data_->app, auth_data_->auth_impl->api_key.c_str(), email),
      &FetchProvidersCallback);
  return promise.future();
}

Future<Auth::FetchProvidersResult> Auth::FetchProvidersForEmailLastResult()
    const {
  // Returns the future of the latest FetchProvidersForEmail call, found by its operation id.
  return LastResultOf<FetchProvidersResult>(auth_data_,
                                            kAuthFn_FetchProvidersForEmail);
}

Future<AuthResult> Auth::SignInWithCustomToken(const char* token) {
  if (!HasAuthData(auth_data_)) return Future<AuthResult>();
  Promise<AuthResult> promise(&auth_data_->future_impl,
                              kAuthFn_SignInWithCustomToken);
  // An empty token fails as an invalid custom token, not as a missing argument.
  if (IsEmpty(token)) {
    promise.Fail(kAuthErrorInvalidCustomToken);
    return promise.future();
  }
  CallAsync(
      auth_data_, promise.handle(),
      std::make_unique<VerifyCustomTokenRequest>(
          *auth_data_->app, auth_data_->auth_impl->api_key.c_str(), token),
      &SignInCallback<VerifyCustomTokenResponse, AuthResult>);
  return promise.future();
}

Future<AuthResult> Auth::SignInWithCustomTokenLastResult() const {
  return LastResultOf<AuthResult>(auth_data_, kAuthFn_SignInWithCustomToken);
}

Future<User> Auth::SignInWithCredential(const Credential& credential) {
  // Follows the same path as SignInAndRetrieveDataWithCredential but carries a User. Each has its
  // own operation id, so their last results are kept apart.
  return SignInWithCredentialAs<User>(auth_data_, kAuthFn_SignInWithCredential,
                                      credential);
}

Future<User> Auth::SignInWithCredentialLastResult() const {
  return LastResultOf<User>(auth_data_, kAuthFn_SignInWithCredential);
}

Future<AuthResult> Auth::SignInAndRetrieveDataWithCredential(
    const Credential& credential) {
  return SignInWithCredentialAs<AuthResult>(
      auth_data_, kAuthFn_SignInAndRetrieveDataWithCredential, credential);
}

Future<AuthResult> Auth::SignInAndRetrieveDataWithCredentialLastResult() const {
  return LastResultOf<AuthResult>(auth_data_,
                                  kAuthFn_SignInAndRetrieveDataWithCredential);
}

Future<AuthResult> Auth::SignInAnonymously() {
  if (!HasAuthData(auth_data_)) return Future<AuthResult>();
  Promise<AuthResult> promise(&auth_data_->future_impl,
                              kAuthFn_SignInAnonymously);
  // The stored user may be anonymous, and reachable only through its
  // stored refresh token: decide once it is installed.
  AuthData* auth_data = auth_data_;
  // Captured by value: the lambdas run after this call returns.
  FutureHandle handle = promise.handle();
  // Deleted before the load is over, the Auth will not sign in: the
  // caller hears so at once.
  auth_data_->auth_impl->after_load.Run(
      [auth_data, handle] { SignInAnonymouslyNow(auth_data, handle); },
      [auth_data, handle] {
        // A promise is rebuilt from the handle here too, since the one above no longer exists when
        // the cancel path runs.
        Promise<AuthResult>(&auth_data->future_impl, handle)
            .Fail(kAuthErrorCancelled,
                  "The anonymous sign-in was cancelled: the Auth was deleted.");
      });
  // Returned before the sign-in is decided. SignInAnonymouslyNow or the cancel path completes it
  // later.
  return promise.future();
}

Future<AuthResult> Auth::SignInAnonymouslyLastResult() const {
  return LastResultOf<AuthResult>(auth_data_, kAuthFn_SignInAnonymously);
}

Future<AuthResult> Auth::SignInWithEmailAndPassword(const char* email,
                                                    const char* password) {
  if (!HasAuthData(auth_data_)) return Future<AuthResult>();
  Promise<AuthResult> promise(&auth_data_->future_impl,
                              kAuthFn_SignInWithEmailAndPassword);
  // A missing e-mail or password fails the promise without a request.
  if (!CheckEmailAndPassword(promise, email, password)) {
    return promise.future();
  }
  CallAsync(auth_data_, promise.handle(),
            std::make_unique<VerifyPasswordRequest>(
                *auth_data_->app, auth_data_->auth_impl->api_key.c_str(), email,
                password),
            &SignInCallback<VerifyPasswordResponse, AuthResult>);
  return promise.future();
}

Future<AuthResult> Auth::SignInWithEmailAndPasswordLastResult() const {
  return LastResultOf<AuthResult>(auth_data_,
                                  kAuthFn_SignInWithEmailAndPassword);
}

Future<AuthResult> Auth::SignInWithProvider(FederatedAuthProvider* provider) {
  // Either pointer being null gives a default future.
  if (!FIREBASE_ASSERT(auth_data_ != nullptr && provider != nullptr)) {
    return Future<AuthResult>();
  }
  Promise<AuthResult> promise(&auth_data_->future_impl,
                              kAuthFn_SignInWithProvider);
  // Only a provider with a configured OAuth client goes to the browser.
  if (!auth_data_->auth_impl->provider_flows.Start(
          auth_data_, ProviderFlowKind::kSignIn, provider, promise.handle())) {
    // Start returning false means no flow was begun for this provider, so the promise fails at
    // once.
    promise.Fail(kAuthErrorUnimplemented, kUnsupportedOnDesktopMessage);
  }
  return promise.future();
}

Future<AuthResult> Auth::SignInWithProviderLastResult() const {
  return LastResultOf<AuthResult>(auth_data_, kAuthFn_SignInWithProvider);
}

Future<AuthResult> Auth::CreateUserWithEmailAndPassword(const char* email,
                                                        const char* password) {
  if (!HasAuthData(auth_data_)) return Future<AuthResult>();
  Promise<AuthResult> promise(&auth_data_->future_impl,
                              kAuthFn_CreateUserWithEmailAndPassword);
  if (!CheckEmailAndPassword(promise, email, password)) {
    return promise.future();
  }
  // The same request type as anonymous sign-in, here with the e-mail and password.
  CallAsync(auth_data_, promise.handle(),
            std::make_unique<SignUpNewUserRequest>(
                *auth_data_->app, auth_data_->auth_impl->api_key.c_str(), email,
                password, ""),
            &SignInCallback<SignUpNewUserResponse, AuthResult>);
  return promise.future();
}

Future<AuthResult> Auth::CreateUserWithEmailAndPasswordLastResult() const {
  return LastResultOf<AuthResult>(auth_data_,
                                  kAuthFn_CreateUserWithEmailAndPassword);
}

Future<void> Auth::SendPasswordResetEmail(const char* email,
                                          const ActionCodeSettings* settings) {
  if (!HasAuthData(auth_data_)) return Future<void>();
  Promise<void> promise(&auth_data_->future_impl,
                        kAuthFn_SendPasswordResetEmail);
  if (IsEmpty(email)) {
    promise.Fail(kAuthErrorMissingEmail);
    return promise.future();
  }
  // An empty language code is passed as null rather than as "".
  std::string language = LanguageCode(auth_data_);
  CallAsync(auth_data_, promise.handle(),
            GetOobConfirmationCodeRequest::ForPasswordReset(
                *auth_data_->app, auth_data_->auth_impl->api_key.c_str(), email,
                language.empty() ? nullptr : language.c_str(), settings),
            &VoidReplyCallback<GetOobConfirmationCodeResponse>);
  return promise.future();
}

Future<void> Auth::SendPasswordResetEmailLastResult() const {
  return LastResultOf<void>(auth_data_, kAuthFn_SendPasswordResetEmail);
}

Future<void> Auth::SendSignInLinkToEmail(const char* email,
                                         const ActionCodeSettings& settings) {
  if (!HasAuthData(auth_data_)) return Future<void>();
  Promise<void> promise(&auth_data_->future_impl,
                        kAuthFn_SendSignInLinkToEmail);
  if (IsEmpty(email)) {
    promise.Fail(kAuthErrorMissingEmail);
    return promise.future();
  }
  // Checked after the e-mail, so a call missing both reports kAuthErrorMissingEmail.
  if (!settings.handle_code_in_app) {
    promise.Fail(kAuthErrorFailure, kSignInLinkNeedsCodeInAppMessage);
    return promise.future();
  }
  std::string language = LanguageCode(auth_data_);
  // Note the argument order: settings come before the language here, but after it in
  // ForPasswordReset.
  CallAsync(auth_data_, promise.handle(),
            GetOobConfirmationCodeRequest::ForEmailSignIn(
                *auth_data_->app, auth_data_->auth_impl->api_key.c_str(), email,
                settings, language.empty() ? nullptr : language.c_str()),
            &VoidReplyCallback<GetOobConfirmationCodeResponse>);
  return promise.future();
}

Future<void> Auth::SendSignInLinkToEmailLastResult() const {
  return LastResultOf<void>(auth_data_, kAuthFn_SendSignInLinkToEmail);
}

Future<AuthResult> Auth::SignInWithEmailLink(const char* email,
                                             const char* email_link) {
  if (!HasAuthData(auth_data_)) return Future<AuthResult>();
  Promise<AuthResult> promise(&auth_data_->future_impl,
                              kAuthFn_SignInWithEmailLink);
  if (IsEmpty(email)) {
    promise.Fail(kAuthErrorMissingEmail);
    return promise.future();
  }
  // A null link is treated as an empty one. A link with no sign-in code fails as an invalid action
  // code, and no request is sent.
  std::optional<std::string> code =
      SignInCodeFromLink(email_link != nullptr ? email_link : "");
  if (!code) {
    promise.Fail(kAuthErrorInvalidActionCode);
    return promise.future();
  }
  CallAsync(auth_data_, promise.handle(),
            std::make_unique<EmailLinkSignInRequest>(
                *auth_data_->app, auth_data_->auth_impl->api_key.c_str(), email,
                code->c_str()),
            &SignInCallback<EmailLinkSignInResponse, AuthResult>);
  return promise.future();
}

Future<AuthResult> Auth::SignInWithEmailLinkLastResult() const {
  return LastResultOf<AuthResult>(auth_data_, kAuthFn_SignInWithEmailLink);
}

void Auth::SignOut() {
  if (!FIREBASE_ASSERT(auth_data_ != nullptr)) return;
  // Pending provider flows are cancelled before the user is signed out, with a reason that names
  // the sign-out.
  auth_data_->auth_impl->provider_flows.Cancel("the user signed out.");
  SignOutUser(auth_data_);
}

void StartCredentialSignIn(AuthData* auth_data, const FutureHandle& handle,
                           const Credential& credential,
                           const SignInState& expected) {
  // A promise is rebuilt on an existing handle; no new future is created here.
  Promise<AuthResult> promise(&auth_data->future_impl, handle);
  std::unique_ptr<AuthRequest> request =
      RequestForCredential(auth_data, promise, credential);
  // Nothing is queued when no request is built; the promise was given to RequestForCredential.
  if (request == nullptr) return;
  // Unlike SignInWithCredentialAs, the reply type is always VerifyAssertionResponse, and the
  // expected sign-in state is passed on to CallAsync.
  CallAsync(auth_data, handle, std::move(request),
            &SignInCallback<VerifyAssertionResponse, AuthResult>, &expected);
}

}  // namespace auth
}  // namespace firebase
