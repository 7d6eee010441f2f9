#include "firebase/auth/auth_operations.h"

#include "firebase/app/log.h"
#include "firebase/auth/requests.h"
#include "firebase/rest/transport_curl.h"

namespace firebase {
namespace auth {

bool CallAsync(AuthData* auth_data, const FutureHandle& handle,
               std::unique_ptr<AuthRequest> request,
               void (*callback)(AuthJob* job)) {
  if (auth_data == nullptr || request == nullptr || callback == nullptr) {
    LogAssert("auth_data && request && callback");
    return false;
  }
  // Shared so that a job dropped unrun (at shutdown) still frees it.
  auto job = std::make_shared<AuthJob>();
  job->auth_data = auth_data;
  job->handle = handle;
  job->request = std::move(request);
  job->callback = callback;
  auth_data->auth_impl->scheduler.Schedule([job] { job->callback(job.get()); });
  return true;
}

void SendRequest(AuthRequest* request, AuthResponse* response) {
  if (!request->body_valid()) {
    response->MarkNotSent();
    return;
  }
  rest::TransportCurl transport;
  transport.Perform(request, response);
}

GetAccountInfoResult LookUpAccount(AuthData* auth_data,
                                   const std::string& id_token) {
  GetAccountInfoRequest request(
      *auth_data->app, auth_data->auth_impl->api_key.c_str(), id_token.c_str());
  GetAccountInfoResponse response;
  SendRequest(&request, &response);
  return ReadAccountInfo(response);
}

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

AuthResult ApplyAuthenticationResult(AuthData* auth_data,
                                     const AuthenticationResult& result) {
  std::string previous_uid, previous_token, uid, token;
  {
    MutexLock lock(auth_data->future_impl.mutex());
    if (auth_data->user_data != nullptr) {
      previous_uid = auth_data->user_data->uid;
      previous_token = auth_data->user_data->id_token;
    }
    auto user = std::make_unique<UserData>(result.user);
    MergeAccountInfo(result.account.user, user.get());
    uid = user->uid;
    token = user->id_token;
    auth_data->user_data = std::move(user);
    auth_data->user_infos.clear();
    for (const UserInfoData& record : result.account.provider_data) {
      auth_data->user_infos.push_back(
          std::make_unique<UserInfoInterfaceImpl>(record));
    }
  }
  // Decided under the lock, told without it.
  if (previous_uid != uid) NotifyAuthStateListeners(auth_data);
  if (previous_token != token) NotifyIdTokenListeners(auth_data);

  AuthResult auth_result;
  auth_result.additional_user_info = result.info;
  auth_result.user = auth_data->current_user;
  return auth_result;
}

template <typename ResultT>
void CompleteSignIn(AuthData* auth_data, const FutureHandle& handle,
                    AuthenticationResult result) {
  Promise<ResultT> promise(&auth_data->future_impl, handle);
  if (result.error == kAuthErrorNone) {
    result.account = LookUpAccount(auth_data, result.user.id_token);
    result.error = result.account.error;
  }
  if (result.error != kAuthErrorNone) {
    promise.Fail(result.error);
    return;
  }
  AuthResult auth_result = ApplyAuthenticationResult(auth_data, result);
  if constexpr (std::is_same_v<ResultT, User>) {
    promise.Complete(auth_result.user);
  } else {
    promise.Complete(auth_result);
  }
}

template void CompleteSignIn<AuthResult>(AuthData*, const FutureHandle&,
                                         AuthenticationResult);
template void CompleteSignIn<User>(AuthData*, const FutureHandle&,
                                   AuthenticationResult);

void SignOutUser(AuthData* auth_data) {
  std::string old_uid, old_token;
  {
    MutexLock lock(auth_data->future_impl.mutex());
    if (auth_data->user_data != nullptr) {
      old_uid = auth_data->user_data->uid;
      old_token = auth_data->user_data->id_token;
    }
    auth_data->user_data.reset();
    auth_data->user_infos.clear();
  }
  if (!old_uid.empty()) NotifyAuthStateListeners(auth_data);
  if (!old_token.empty()) NotifyIdTokenListeners(auth_data);
}

bool ApplySignOutRule(AuthData* auth_data, AuthError error) {
  if (error != kAuthErrorUserDisabled && error != kAuthErrorUserNotFound &&
      error != kAuthErrorUserTokenExpired) {
    return false;
  }
  if (auth_data->auth == nullptr) {
    LogAssert("auth");
    return false;
  }
  SignOutUser(auth_data);
  return true;
}

bool ValidateCredential(const PromiseBase& promise, const std::string& provider,
                        const Credential& credential) {
  if (provider == kProviderIdPhone) {
    promise.Fail(kAuthErrorApiNotAvailable,
                 "Phone Auth is not supported on desktop");
    return false;
  }
  // By type, not by name: any credential may call itself "password".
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
  return true;
}

std::unique_ptr<AuthRequest> CreateRequestFromCredential(
    AuthData* auth_data, const std::string& provider,
    const Credential& credential) {
  if (provider == kProviderIdPhone) {
    LogAssert("provider != kPhoneAuthProdiverId");
    return nullptr;
  }
  const AuthCredential* impl = credential.impl();
  if (impl == nullptr) {
    LogAssert("raw_credential_impl");
    return nullptr;
  }
  const char* api_key = auth_data->auth_impl->api_key.c_str();
  if (auto* email = dynamic_cast<const EmailAuthCredential*>(impl)) {
    return std::make_unique<VerifyPasswordRequest>(*auth_data->app, api_key,
                                                   email->email().c_str(),
                                                   email->password().c_str());
  }
  if (auto* idp = dynamic_cast<const IdentityProviderCredential*>(impl)) {
    return idp->CreateVerifyAssertionRequest(*auth_data->app, api_key);
  }
  LogAssert("raw_credential_impl");
  return nullptr;
}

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
