#ifndef FIREBASE_AUTH_AUTH_OPERATIONS_H_
#define FIREBASE_AUTH_AUTH_OPERATIONS_H_

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "firebase/auth/auth_data.h"
#include "firebase/auth/auth_error.h"
#include "firebase/auth/auth_request.h"
#include "firebase/auth/auth_response.h"
#include "firebase/auth/auth_result.h"
#include "firebase/auth/credential.h"
#include "firebase/auth/response_readers.h"

namespace firebase {
namespace auth {

// The machinery that every network operation of the engine shares: jobs
// on the Auth's worker, synchronous exchanges on that worker, sign-in
// completion and the installation of the signed-in user. Account
// operations of the user build on the same pieces.

// The message of the operations that desktop does not offer.
extern const char kUnsupportedOnDesktopMessage[];
// The refusal of a credential that calls itself "phone" without being a
// phone verification's.
extern const char kNotAPhoneCredentialMessage[];

// One operation's future. Thread-safety: as the future API.
class PromiseBase {
 public:
  PromiseBase(ReferenceCountedFutureImpl* impl, FutureHandle handle)
      : impl_(impl), handle_(std::move(handle)) {}

  const FutureHandle& handle() const { return handle_; }

  // Fails with the error's default message.
  void Fail(AuthError error) const { Fail(error, GetAuthErrorMessage(error)); }
  void Fail(AuthError error, const char* message) const {
    impl_->Complete(handle_, error, message);
  }

 protected:
  ReferenceCountedFutureImpl* impl_;
  FutureHandle handle_;
};

// The same, typed.
template <typename T>
class Promise : public PromiseBase {
 public:
  Promise(ReferenceCountedFutureImpl* impl, const FutureHandle& handle)
      : PromiseBase(impl, handle) {}
  // Allocates the operation's future (its last result).
  Promise(ReferenceCountedFutureImpl* impl, int operation)
      : PromiseBase(impl, impl->AllocFuture<T>(operation)) {}

  Future<T> future() const { return Future<T>(impl_, handle_); }

  template <typename U = T>
  std::enable_if_t<!std::is_void_v<U>> Complete(const U& result) const {
    impl_->CompleteWithResult(handle_, kAuthErrorNone, "", result);
  }
  template <typename U = T>
  std::enable_if_t<std::is_void_v<U>> Complete() const {
    impl_->Complete(handle_, kAuthErrorNone, "");
  }
};

// The last result of `operation`; invalid once deletion has begun.
template <typename T>
Future<T> LastResultOf(const AuthData* auth_data, int operation) {
  if (auth_data == nullptr) return Future<T>();
  return Future<T>(
      const_cast<AuthData*>(auth_data)->future_impl.LastResult(operation));
}

// What a sign-in through the browser started in: the sign-in generation
// and, for a link or a re-authentication, the uid signed in then. Its
// credential is used only while both still hold: a sign-out or another
// sign-in meanwhile cancels it.
struct SignInState {
  uint64_t generation = 0;
  // Empty for a sign-in, which may replace whoever is signed in.
  std::string uid;
  bool check_uid = false;
};

// The state now, with the uid when `with_uid`.
SignInState CurrentSignInState(AuthData* auth_data, bool with_uid);

// Whether `state` still holds.
bool SignInStateHolds(AuthData* auth_data, const SignInState& state)
    REQUIRES(auth_data->future_impl.mutex());

// The message of an operation cancelled because the state moved.
extern const char kSignInStateMovedMessage[];

// A scheduled operation: its request, owned until the job ends, and the
// callback that sends it and completes the future.
struct AuthJob {
  AuthData* auth_data = nullptr;
  FutureHandle handle;
  std::unique_ptr<AuthRequest> request;
  void (*callback)(AuthJob* job) = nullptr;
  // Set for the credential of a browser sign-in: the job sends nothing
  // and installs nothing once it no longer holds.
  std::optional<SignInState> expected;

  const SignInState* expected_state() const {
    return expected ? &*expected : nullptr;
  }

  template <typename T>
  Promise<T> promise() const {
    return Promise<T>(&auth_data->future_impl, handle);
  }
};

// Queues `callback` on the Auth's worker with the request; the job owns
// the request and destroys it after the callback. False (after LogAssert)
// when an argument is null.
// With `expected`, the job first checks that the state still holds and
// otherwise fails with kAuthErrorCancelled, sending nothing.
bool CallAsync(AuthData* auth_data, const FutureHandle& handle,
               std::unique_ptr<AuthRequest> request,
               void (*callback)(AuthJob* job),
               const SignInState* expected = nullptr);

// The same for operations on the signed-in user's account: the job first
// gets the user's ID token (renewed when about to expire) and puts it into
// the request. When there is none to get, the job fails the future with
// that error and sends nothing.
bool CallAsyncWithToken(AuthData* auth_data, const FutureHandle& handle,
                        std::unique_ptr<AuthRequest> request,
                        void (*callback)(AuthJob* job),
                        const SignInState* expected = nullptr);

// Sends `request` and fills `response`, blocking the calling thread (the
// worker). A request whose body could not be made is not sent. The
// transfer is one of the Auth's, which its deletion cancels.
void SendRequest(AuthData* auth_data, AuthRequest* request,
                 AuthResponse* response);

// The callback of operations whose reply says nothing but success:
// completes with no error, or fails with the reply's error.
template <typename ResponseT>
void VoidReplyCallback(AuthJob* job) {
  ResponseT response;
  SendRequest(job->auth_data, job->request.get(), &response);
  Promise<void> promise = job->promise<void>();
  if (!response.IsSuccessful()) {
    promise.Fail(response.error_code());
  } else {
    promise.Complete();
  }
}

// The account lookup after a sign-in, on the calling thread.
GetAccountInfoResult LookUpAccount(AuthData* auth_data,
                                   const std::string& id_token);

// Takes the account lookup's fields into `user`: uid, e-mail, names,
// phone, flags and times; an account with an e-mail and a password is not
// anonymous.
void MergeAccountInfo(const UserData& account, UserData* user);

// The account lookup that follows a successful sign-in reply, attached to
// `result`. False when `result` carries an error, its own or the lookup's.
bool LookUpAccountAfterSignIn(AuthData* auth_data,
                              AuthenticationResult* result);

// Installs the user of a completed sign-in and tells the listeners: the
// state list when the uid changed, the ID token list when the token did.
// A sign-in that keeps the uid raises no state notification, so the user
// is stored here when its refresh token changed (a new session), or
// always with `store_same_user`. Returns the AuthResult for the
// operation's future.
AuthResult ApplyAuthenticationResult(AuthData* auth_data,
                                     const AuthenticationResult& result,
                                     bool store_same_user = false);

// The same for the credential of a browser sign-in: installs only while
// `expected` (if not null) holds, checked under the lock hold that
// installs; otherwise installs nothing and returns kAuthErrorCancelled.
AuthError ApplySignInResult(AuthData* auth_data,
                            const AuthenticationResult& result,
                            const SignInState* expected,
                            AuthResult* auth_result);

// The same for operations on the signed-in user (links,
// re-authentication): installs only while the result's uid is still
// signed in, checked under the lock hold that installs. Otherwise nothing
// is installed, stored or told, and the error is returned:
// kAuthErrorNoSignedInUser when nobody is signed in, `mismatch_error` when
// somebody else is.
// With `expected`, also only while that holds (else kAuthErrorCancelled).
AuthError ApplyToSignedInUser(AuthData* auth_data,
                              const AuthenticationResult& result,
                              AuthError mismatch_error, bool store_same_user,
                              AuthResult* auth_result,
                              const SignInState* expected = nullptr);

// After Reload: the lookup's fields and provider records into the
// signed-in user (if somebody still is), telling nobody. False, changing
// nothing, when the lookup describes another account than the signed-in
// one.
bool MergeAccount(AuthData* auth_data, const GetAccountInfoResult& account);

// After a successful account update (e-mail, password, profile, unlink),
// if somebody is still signed in: new tokens, profile and provider records
// from the reply; the ID token listeners hear of a changed token. False,
// changing nothing, when the reply describes another account than the
// signed-in one.
bool ApplyAccountUpdate(AuthData* auth_data,
                        const SetAccountInfoResult& update);

// Finishes a sign-in reply on the worker: account lookup, installation,
// completion with the AuthResult (or, for ResultT = User, its user).
template <typename ResultT>
void CompleteSignIn(AuthData* auth_data, const FutureHandle& handle,
                    AuthenticationResult result,
                    const SignInState* expected = nullptr);

// Forgets the signed-in user, advances the sign-in generation and
// notifies each list whose value (uid, ID token) was not empty. While the
// stored user is still loading, it wins over that load and deletes the stored
// record.
void SignOutUser(AuthData* auth_data);

// The sign-out rule of account operations and token refresh (sign-ins do
// not apply it): an error saying that the user is gone (disabled, not
// found, token expired) signs the user out first. True when it did.
bool ApplySignOutRule(AuthData* auth_data, AuthError error);

// Checks made before any request; on failure the future fails with the
// error and false is returned. An e-mail link needs an address and a link
// that carries a sign-in code (else kAuthErrorInvalidActionCode); a phone
// credential a verification ID and a code (else
// kAuthErrorMissingVerificationId or kAuthErrorMissingVerificationCode);
// any other credential calling itself "phone" is refused
// (kAuthErrorInvalidCredential).
bool ValidateCredential(const PromiseBase& promise, const std::string& provider,
                        const Credential& credential);

// What a credential's request is for: the service is told when a phone
// credential re-authenticates.
enum class CredentialUse { kSignIn, kReauthenticate };

// The request that proves the credential: verifyPassword for e-mail
// credentials, emailLinkSignin with the link's code for e-mail links,
// signInWithPhoneNumber for phone credentials, the provider's assertion
// otherwise; null for credentials without an implementation, links
// without a sign-in code and other credentials calling themselves "phone".
std::unique_ptr<AuthRequest> CreateRequestFromCredential(
    AuthData* auth_data, const std::string& provider,
    const Credential& credential, CredentialUse use = CredentialUse::kSignIn);

// Calls `pick` with a null pointer of the reply type that the request of
// `credential` gets, and returns what it returns: how operations choose
// the callback that reads the reply. By type, not by name: any credential
// may call itself "password".
template <typename Pick>
auto ForCredentialReply(const Credential& credential, Pick pick) {
  const AuthCredential* impl = credential.impl();
  if (dynamic_cast<const EmailAuthCredential*>(impl) != nullptr) {
    return pick(static_cast<VerifyPasswordResponse*>(nullptr));
  }
  if (dynamic_cast<const EmailLinkAuthCredential*>(impl) != nullptr) {
    return pick(static_cast<EmailLinkSignInResponse*>(nullptr));
  }
  if (dynamic_cast<const PhoneAuthCredential*>(impl) != nullptr) {
    return pick(static_cast<SignInWithPhoneNumberResponse*>(nullptr));
  }
  return pick(static_cast<VerifyAssertionResponse*>(nullptr));
}

// What a sign-in and a re-authentication with `credential` share:
// ValidateCredential, then CreateRequestFromCredential. The request, or
// null with the promise failed.
std::unique_ptr<AuthRequest> RequestForCredential(
    AuthData* auth_data, const PromiseBase& promise,
    const Credential& credential, CredentialUse use = CredentialUse::kSignIn);

// Whether the signed-in user's provider records hold `provider`.
bool IsProviderLinked(AuthData* auth_data, const std::string& provider);

// The credential path of a sign-in through the browser: the provider's
// credential proved by the job of a sign-in, a link or a
// re-authentication, completing `handle` (a future of AuthResult) as
// those operations complete theirs, while `expected` holds (checked when
// the job starts and again where it installs).
void StartCredentialSignIn(AuthData* auth_data, const FutureHandle& handle,
                           const Credential& credential,
                           const SignInState& expected);
void StartCredentialLink(AuthData* auth_data, const FutureHandle& handle,
                         const Credential& credential,
                         const SignInState& expected);
void StartCredentialReauthentication(AuthData* auth_data,
                                     const FutureHandle& handle,
                                     const Credential& credential,
                                     const SignInState& expected);

}  // namespace auth
}  // namespace firebase

#endif  // FIREBASE_AUTH_AUTH_OPERATIONS_H_
