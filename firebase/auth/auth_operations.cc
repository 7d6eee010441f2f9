/*
 * Runs authentication operations on the auth scheduler and installs their results into the shared
 * AuthData, changing user state only while future_impl's mutex is held and telling listeners after
 * it is released. A credential is checked and turned into a request by RequestForCredential, then
 * queued with CallAsync or CallAsyncWithToken, and the callback sends it through SendRequest. A
 * sign-in ends in CompleteSignIn, which looks up the account and installs it. A SignInState
 * snapshot from CurrentSignInState, when one is passed, is checked before sending and again at
 * install. Sign-ins and sign-outs bump sign_in_generation, so either one in between fails the
 * operation with kAuthErrorCancelled.
 */
#include "firebase/auth/auth_operations.h"

#include "firebase/auth/email_link.h"
#include "firebase/auth/requests.h"
#include "firebase/auth/token_refresh.h"
#include "firebase/auth/user_persistence.h"
#include "firebase/base/log.h"
#include "firebase/rest/transport_curl.h"

namespace firebase {
namespace auth {

const char kUnsupportedOnDesktopMessage[] =
    "Operation is not supported on non-mobile systems.";
// Used when the provider is the phone provider but the credential is not a PhoneAuthCredential.
const char kNotAPhoneCredentialMessage[] =
    "A phone credential is made of a phone verification's ID and the code it "
    "sent.";
// Reported with kAuthErrorCancelled whenever a SignInState snapshot no longer holds, either before
// sending or at install.
const char kSignInStateMovedMessage[] =
    "The sign-in was cancelled: the user signed out or another sign-in "
    "happened meanwhile.";

// Taken under the lock so that generation and uid come from one moment. With `with_uid` but nobody
// signed in, uid stays empty and SignInStateHolds will reject the snapshot even if the generation
// never moves.
SignInState CurrentSignInState(AuthData* auth_data, bool with_uid) {
  SignInState state;
  MutexLock lock(auth_data->future_impl.mutex());
  state.generation = auth_data->sign_in_generation;
  state.check_uid = with_uid;
  if (with_uid && auth_data->user_data != nullptr) {
    state.uid = auth_data->user_data->uid;
  }
  return state;
}

// Takes no lock; both callers here hold future_impl's mutex. Holds only while sign_in_generation
// is unchanged, and with check_uid also only while the same non-empty uid is signed in.
bool SignInStateHolds(AuthData* auth_data, const SignInState& state) {
  if (auth_data->sign_in_generation != state.generation) return false;
  if (!state.check_uid) return true;
  return auth_data->user_data != nullptr && !state.uid.empty() &&
         auth_data->user_data->uid == state.uid;
}

namespace {

// Returns false only when the assertion fails, in which case nothing is queued and the promise is
// left untouched; true means the job is queued and its outcome arrives through the future.
bool ScheduleJob(AuthData* auth_data, const FutureHandle& handle,
                 std::unique_ptr<AuthRequest> request,
                 void (*callback)(AuthJob* job), bool with_token,
                 const SignInState* expected) {
  if (!FIREBASE_ASSERT(auth_data && request && callback)) return false;
  // Shared so that a job dropped unrun (at shutdown) still frees it.
  auto job = std::make_shared<AuthJob>();
  job->auth_data = auth_data;
  job->handle = handle;
  job->request = std::move(request);
  job->callback = callback;
  // Copied into the job, so the caller's SignInState need not outlive this call.
  if (expected != nullptr) job->expected = *expected;
  // The lambda owns a copy of the shared pointer, so the job stays alive until the lambda is run
  // or destroyed.
  auth_data->auth_impl->scheduler.Schedule([job, with_token] {
    if (job->expected) {
      // Before anything is sent: a link sent with the token of whoever
      // is signed in now would link that account. Sign-ins run one at a
      // time on this worker, so only a sign-out can come between this
      // check and the token read below, and that leaves no token.
      bool holds;
      {
        MutexLock lock(job->auth_data->future_impl.mutex());
        holds = SignInStateHolds(job->auth_data, *job->expected);
      }
      if (!holds) {
        // The callback is skipped, so a stale operation never sends its request.
        PromiseBase(&job->auth_data->future_impl, job->handle)
            .Fail(kAuthErrorCancelled, kSignInStateMovedMessage);
        return;
      }
    }
    if (with_token) {
      GetTokenResult token = GetTokenInternal(
          job->auth_data, /*force_refresh=*/false, /*notify=*/true);
      // On a token failure the future fails with that error and the callback never runs.
      if (token.error != kAuthErrorNone) {
        PromiseBase(&job->auth_data->future_impl, job->handle)
            .Fail(token.error);
        return;
      }
      // Set before the callback so that the request it sends already carries the token.
      job->request->SetIdToken(token.token.c_str());
    }
    // Gets a raw pointer valid only during this call; completing or failing the future is the
    // callback's job.
    job->callback(job.get());
  });
  return true;
}

// The caller holds the lock. Clears the list first, so an empty `records` leaves no provider
// entries; one new UserInfoInterfaceImpl is built from each record, in order.
void ReplaceProviderRecords(AuthData* auth_data,
                            const std::vector<UserInfoData>& records)
    REQUIRES(auth_data->future_impl.mutex()) {
  auth_data->user_infos.clear();
  for (const UserInfoData& record : records) {
    auth_data->user_infos.push_back(
        std::make_unique<UserInfoInterfaceImpl>(record));
  }
}

}  // namespace

bool CallAsync(AuthData* auth_data, const FutureHandle& handle,
               std::unique_ptr<AuthRequest> request,
               void (*callback)(AuthJob* job), const SignInState* expected) {
  return ScheduleJob(auth_data, handle, std::move(request), callback,
                     /*with_token=*/false, expected);
}

bool CallAsyncWithToken(AuthData* auth_data, const FutureHandle& handle,
                        std::unique_ptr<AuthRequest> request,
                        void (*callback)(AuthJob* job),
                        const SignInState* expected) {
  return ScheduleJob(auth_data, handle, std::move(request), callback,
                     /*with_token=*/true, expected);
}

void SendRequest(AuthData* auth_data, AuthRequest* request,
                 AuthResponse* response) {
  // An invalid body is never put on the wire; the response is marked as not sent and the caller
  // reads it like any other reply.
  if (!request->body_valid()) {
    response->MarkNotSent();
    return;
  }
  rest::TransportCurl transport(auth_data->auth_impl->transfers);
  transport.Perform(request, response);
}

// Builds a lookup request from the API key and the ID token, sends it and converts the reply;
// failures travel in the result's error field.
GetAccountInfoResult LookUpAccount(AuthData* auth_data,
                                   const std::string& id_token) {
  GetAccountInfoRequest request(
      *auth_data->app, auth_data->auth_impl->api_key.c_str(), id_token.c_str());
  GetAccountInfoResponse response;
  SendRequest(auth_data, &request, &response);
  return ReadAccountInfo(response);
}

// Copies the lookup's profile fields over `user` but leaves its tokens alone, so the sign-in's ID
// and refresh tokens survive. is_anonymous is only cleared here, once the account has both an
// email and a password credential; nothing sets it back.
void MergeAccountInfo(const UserData& account, UserData* user) {
  user->uid = account.uid;
  user->email = account.email;
  user->display_name = account.display_name;
  user->photo_url = account.photo_url;
  user->phone_number = account.phone_number;
  user->is_email_verified = account.is_email_verified;
  user->has_email_password_credential = account.has_email_password_credential;
  user->last_sign_in_timestamp = account.last_sign_in_timestamp;
  user->creation_timestamp = account.creation_timestamp;
  if (!user->email.empty() && user->has_email_password_credential) {
    user->is_anonymous = false;
  }
}

// Skips the lookup when the sign-in already failed; otherwise the lookup's error replaces
// result->error, so true means both steps succeeded.
bool LookUpAccountAfterSignIn(AuthData* auth_data,
                              AuthenticationResult* result) {
  if (result->error == kAuthErrorNone) {
    result->account = LookUpAccount(auth_data, result->user.id_token);
    result->error = result->account.error;
  }
  return result->error == kAuthErrorNone;
}

namespace {

// ApplyAuthenticationResult, and with `signed_in_user_only` its form for
// operations on the signed-in user: that user must still be the result's
// (checked under the same lock hold that installs), or nothing is
// installed, stored or told. With `expected`, likewise that state.
AuthError InstallAuthenticationResult(
    AuthData* auth_data, const AuthenticationResult& result,
    bool store_same_user, bool signed_in_user_only, AuthError mismatch_error,
    const SignInState* expected, AuthResult* auth_result) {
  // Old values are copied under the lock so that the save and listener decisions below can be made
  // after it is released.
  std::string previous_uid, previous_token, previous_refresh_token, uid, token;
  bool same_session;
  {
    MutexLock lock(auth_data->future_impl.mutex());
    // Checked first, in the same lock hold that installs, so no sign-out can slip between the
    // check and the install.
    if (expected != nullptr && !SignInStateHolds(auth_data, *expected)) {
      return kAuthErrorCancelled;
    }
    if (signed_in_user_only) {
      // Nobody signed in gives kAuthErrorNoSignedInUser; another uid gives the caller's
      // mismatch_error.
      if (auth_data->user_data == nullptr) return kAuthErrorNoSignedInUser;
      if (auth_data->user_data->uid != result.account.user.uid) {
        return mismatch_error;
      }
    }
    // A sign-in wins over a stored user still loading.
    auth_data->stored_user_may_install = false;
    // Operations on the signed-in user keep the account; a sign-in may
    // not.
    if (!signed_in_user_only) ++auth_data->sign_in_generation;
    if (auth_data->user_data != nullptr) {
      previous_uid = auth_data->user_data->uid;
      previous_token = auth_data->user_data->id_token;
      previous_refresh_token = auth_data->user_data->refresh_token;
    }
    // Tokens come from the sign-in result, and the profile fields from the account lookup are
    // merged over them.
    auto user = std::make_unique<UserData>(result.user);
    MergeAccountInfo(result.account.user, user.get());
    uid = user->uid;
    token = user->id_token;
    // An unchanged refresh token means the same session. For example, a reply that kept the
    // refresh token but renewed the ID token is saved only when store_same_user is set.
    same_session = user->refresh_token == previous_refresh_token;
    auth_data->user_data = std::move(user);
    ReplaceProviderRecords(auth_data, result.account.provider_data);
  }
  // Decided under the lock, told without it.
  if (previous_uid == uid && (store_same_user || !same_session)) {
    // Only for an unchanged uid; a sign-in that changes the uid does not call SaveUserDataNow
    // here.
    SaveUserDataNow(auth_data);
  }
  // Auth-state listeners hear only of uid changes and ID-token listeners of any change in the
  // token string, so a first sign-in notifies both.
  if (previous_uid != uid) NotifyAuthStateListeners(auth_data);
  if (previous_token != token) NotifyIdTokenListeners(auth_data);

  auth_result->additional_user_info = result.info;
  auth_result->user = auth_data->current_user;
  return kAuthErrorNone;
}

}  // namespace

AuthResult ApplyAuthenticationResult(AuthData* auth_data,
                                     const AuthenticationResult& result,
                                     bool store_same_user) {
  AuthResult auth_result;
  // With no snapshot and signed_in_user_only false, none of the early returns can fire, so the
  // ignored return is always kAuthErrorNone.
  InstallAuthenticationResult(auth_data, result, store_same_user,
                              /*signed_in_user_only=*/false, kAuthErrorNone,
                              /*expected=*/nullptr, &auth_result);
  return auth_result;
}

// A sign-in: it never saves merely because the uid is unchanged, it bumps the generation, and it
// returns kAuthErrorCancelled when `expected` no longer holds.
AuthError ApplySignInResult(AuthData* auth_data,
                            const AuthenticationResult& result,
                            const SignInState* expected,
                            AuthResult* auth_result) {
  return InstallAuthenticationResult(
      auth_data, result, /*store_same_user=*/false,
      /*signed_in_user_only=*/false, kAuthErrorNone, expected, auth_result);
}

// Keeps the generation, so snapshots held by other operations stay valid; mismatch_error is what
// the caller reports when the result belongs to another uid.
AuthError ApplyToSignedInUser(AuthData* auth_data,
                              const AuthenticationResult& result,
                              AuthError mismatch_error, bool store_same_user,
                              AuthResult* auth_result,
                              const SignInState* expected) {
  return InstallAuthenticationResult(auth_data, result, store_same_user,
                                     /*signed_in_user_only=*/true,
                                     mismatch_error, expected, auth_result);
}

// Fails with the sign-in or lookup error, or with kAuthErrorCancelled when the snapshot moved;
// otherwise completes with the whole AuthResult, or only its user when ResultT is User.
template <typename ResultT>
void CompleteSignIn(AuthData* auth_data, const FutureHandle& handle,
                    AuthenticationResult result, const SignInState* expected) {
  Promise<ResultT> promise(&auth_data->future_impl, handle);
  if (!LookUpAccountAfterSignIn(auth_data, &result)) {
    promise.Fail(result.error);
    return;
  }
  AuthResult auth_result;
  if (ApplySignInResult(auth_data, result, expected, &auth_result) !=
      kAuthErrorNone) {
    promise.Fail(kAuthErrorCancelled, kSignInStateMovedMessage);
    return;
  }
  if constexpr (std::is_same_v<ResultT, User>) {
    promise.Complete(auth_result.user);
  } else {
    promise.Complete(auth_result);
  }
}

// Explicit instantiations keep the template body in this file for the two result types.
template void CompleteSignIn<AuthResult>(AuthData*, const FutureHandle&,
                                         AuthenticationResult,
                                         const SignInState*);
template void CompleteSignIn<User>(AuthData*, const FutureHandle&,
                                   AuthenticationResult, const SignInState*);

// Returns true with nobody signed in and nothing merged, and false with nothing changed for a
// reply about another uid; no listener is told either way.
bool MergeAccount(AuthData* auth_data, const GetAccountInfoResult& account) {
  MutexLock lock(auth_data->future_impl.mutex());
  if (auth_data->user_data == nullptr) return true;
  // A reply about another account must not replace the signed-in uid.
  if (account.user.uid != auth_data->user_data->uid) return false;
  MergeAccountInfo(account.user, auth_data->user_data.get());
  ReplaceProviderRecords(auth_data, account.provider_data);
  return true;
}

bool ApplyAccountUpdate(AuthData* auth_data,
                        const SetAccountInfoResult& update) {
  // A failed update changes nothing and does not count as a mismatch; only a reply about another
  // uid returns false.
  if (update.error != kAuthErrorNone) return true;
  bool token_changed = false;
  {
    MutexLock lock(auth_data->future_impl.mutex());
    UserData* user = auth_data->user_data.get();
    if (user == nullptr) return true;
    const UserData& reply = update.user;
    if (reply.uid != user->uid) return false;
    // Replaced only by a non-empty, different value. access_token mirrors the new ID token, and
    // only this change notifies listeners, after the lock is released.
    if (!reply.id_token.empty() && reply.id_token != user->id_token) {
      user->id_token = reply.id_token;
      user->access_token = reply.id_token;
      user->access_token_expiration_date = reply.access_token_expiration_date;
      token_changed = true;
    }
    if (!reply.refresh_token.empty()) user->refresh_token = reply.refresh_token;
    // Empty values overwrite: the reply describes the whole account.
    user->uid = reply.uid;
    user->email = reply.email;
    user->display_name = reply.display_name;
    user->photo_url = reply.photo_url;
    user->has_email_password_credential = reply.has_email_password_credential;
    if (!user->email.empty() && user->has_email_password_credential) {
      user->is_anonymous = false;
    }
    ReplaceProviderRecords(auth_data, update.provider_data);
  }
  if (token_changed) NotifyIdTokenListeners(auth_data);
  return true;
}

// In one lock hold it clears the user and provider records and bumps the generation so that every
// outstanding snapshot fails. It also stops a stored user still loading from being installed, and
// deletes that stored data if one was loading.
void SignOutUser(AuthData* auth_data) {
  std::string old_uid, old_token;
  bool stored_user_loading;
  {
    MutexLock lock(auth_data->future_impl.mutex());
    if (auth_data->user_data != nullptr) {
      old_uid = auth_data->user_data->uid;
      old_token = auth_data->user_data->id_token;
    }
    auth_data->user_data.reset();
    auth_data->user_infos.clear();
    ++auth_data->sign_in_generation;
    stored_user_loading = auth_data->stored_user_may_install;
    auth_data->stored_user_may_install = false;
  }
  // Nobody was signed in yet, so nobody is told: delete here what the
  // load would otherwise have brought back.
  if (stored_user_loading) DeleteUserDataNow(auth_data);
  // Listeners are told only if somebody was signed in, and token listeners only if that user had a
  // token.
  if (!old_uid.empty()) NotifyAuthStateListeners(auth_data);
  if (!old_token.empty()) NotifyIdTokenListeners(auth_data);
}

// Only kAuthErrorUserDisabled, kAuthErrorUserNotFound and kAuthErrorUserTokenExpired sign the user
// out; the return says whether that happened.
bool ApplySignOutRule(AuthData* auth_data, AuthError error) {
  if (error != kAuthErrorUserDisabled && error != kAuthErrorUserNotFound &&
      error != kAuthErrorUserTokenExpired) {
    return false;
  }
  if (!FIREBASE_ASSERT(auth_data->auth != nullptr)) return false;
  SignOutUser(auth_data);
  return true;
}

// Fails the promise with the first problem found and returns false. Phone credentials are checked
// first, then a non-phone credential under the phone provider is refused. Email and email-link
// credentials need their parts, and any other credential passes.
bool ValidateCredential(const PromiseBase& promise, const std::string& provider,
                        const Credential& credential) {
  if (auto* phone =
          dynamic_cast<const PhoneAuthCredential*>(credential.impl())) {
    if (phone->verification_id().empty()) {
      promise.Fail(kAuthErrorMissingVerificationId);
      return false;
    }
    if (phone->sms_code().empty()) {
      promise.Fail(kAuthErrorMissingVerificationCode);
      return false;
    }
    return true;
  }
  if (provider == kProviderIdPhone) {
    promise.Fail(kAuthErrorInvalidCredential, kNotAPhoneCredentialMessage);
    return false;
  }
  if (auto* email =
          dynamic_cast<const EmailAuthCredential*>(credential.impl())) {
    if (email->email().empty()) {
      promise.Fail(kAuthErrorMissingEmail);
      return false;
    }
    if (email->password().empty()) {
      promise.Fail(kAuthErrorMissingPassword);
      return false;
    }
  }
  if (auto* link =
          dynamic_cast<const EmailLinkAuthCredential*>(credential.impl())) {
    if (link->email().empty()) {
      promise.Fail(kAuthErrorMissingEmail);
      return false;
    }
    if (!SignInCodeFromLink(link->link())) {
      promise.Fail(kAuthErrorInvalidActionCode);
      return false;
    }
  }
  return true;
}

// Returns null for a null impl, a non-phone credential under the phone provider, or a link without
// a code. A credential of no listed type must be an IdentityProviderCredential, which builds its
// own assertion request.
std::unique_ptr<AuthRequest> CreateRequestFromCredential(
    AuthData* auth_data, const std::string& provider,
    const Credential& credential, CredentialUse use) {
  const AuthCredential* impl = credential.impl();
  if (!FIREBASE_ASSERT(impl != nullptr)) return nullptr;
  const char* api_key = auth_data->auth_impl->api_key.c_str();
  if (auto* phone = dynamic_cast<const PhoneAuthCredential*>(impl)) {
    return std::make_unique<SignInWithPhoneNumberRequest>(
        *auth_data->app, api_key, phone->verification_id().c_str(),
        phone->sms_code().c_str(),
        use == CredentialUse::kReauthenticate ? "REAUTH" : nullptr);
  }
  // Only a phone verification's credential is proved as a phone number.
  if (provider == kProviderIdPhone) return nullptr;
  if (auto* email = dynamic_cast<const EmailAuthCredential*>(impl)) {
    return std::make_unique<VerifyPasswordRequest>(*auth_data->app, api_key,
                                                   email->email().c_str(),
                                                   email->password().c_str());
  }
  if (auto* link = dynamic_cast<const EmailLinkAuthCredential*>(impl)) {
    std::optional<std::string> code = SignInCodeFromLink(link->link());
    if (!code) return nullptr;
    return std::make_unique<EmailLinkSignInRequest>(
        *auth_data->app, api_key, link->email().c_str(), code->c_str());
  }
  auto* idp = dynamic_cast<const IdentityProviderCredential*>(impl);
  if (!FIREBASE_ASSERT(idp != nullptr)) return nullptr;
  return idp->CreateVerifyAssertionRequest(*auth_data->app, api_key);
}

// Validation runs first so that its specific errors reach the promise, and a null request after
// that is reported as kAuthErrorFailure. Either way, a null return means the promise has already
// been failed.
std::unique_ptr<AuthRequest> RequestForCredential(AuthData* auth_data,
                                                  const PromiseBase& promise,
                                                  const Credential& credential,
                                                  CredentialUse use) {
  const std::string provider = credential.provider();
  if (!ValidateCredential(promise, provider, credential)) return nullptr;
  std::unique_ptr<AuthRequest> request =
      CreateRequestFromCredential(auth_data, provider, credential, use);
  if (request == nullptr) promise.Fail(kAuthErrorFailure);
  return request;
}

// False when nobody is signed in; null records are logged and skipped, and provider IDs are
// compared exactly.
bool IsProviderLinked(AuthData* auth_data, const std::string& provider) {
  MutexLock lock(auth_data->future_impl.mutex());
  if (auth_data->user_data == nullptr) return false;
  for (const auto& info : auth_data->user_infos) {
    if (info == nullptr) {
      LogError("Null provider data");
      continue;
    }
    if (info->provider_id() == provider) return true;
  }
  return false;
}

}  // namespace auth
}  // namespace firebase
