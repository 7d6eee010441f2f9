// Renewing the signed-in user's ID token: on demand and by the refresher
// thread.
#include "firebase/auth/token_refresh.h"

#include <algorithm>
#include <cstdint>

#include "firebase/auth/auth.h"
#include "firebase/auth/auth_clock.h"
#include "firebase/auth/auth_data.h"
#include "firebase/auth/auth_operations.h"
#include "firebase/auth/requests.h"
#include "firebase/base/log.h"
#include "firebase/base/semaphore.h"
#include "firebase/futures/future_wait.h"

namespace firebase {
namespace auth {

namespace {

bool ShuttingDown(TokenRefresher& refresher) {
  MutexLock lock(refresher.mutex);
  return refresher.is_shutting_down;
}

int64_t TokenTimeMs(IdTokenRefreshListener& listener) {
  MutexLock lock(listener.mutex());
  return listener.token_time_ms();
}

// One loop per Auth. Locks: the refresher mutex before the user-data
// lock; none is held while waiting.
void RunRefresher(AuthData* auth_data) {
  TokenRefresher& refresher = auth_data->auth_impl->token_refresher;
  // The token time of the last renewal started: one that failed is not
  // tried again for the same token.
  int64_t renewed_for_ms = INT64_MIN;
  while (!ShuttingDown(refresher)) {
    // Read before the user-data lock: the listener takes its own mutex
    // before that lock.
    int64_t token_time_ms = TokenTimeMs(refresher.listener);
    bool idle;
    Future<std::string> refresh;
    {
      MutexLock lock(refresher.mutex);
      MutexLock user_lock(auth_data->future_impl.mutex());
      // Until the first notification after loading, a stored user's token
      // is the load's to renew: the listeners hear of that user first.
      idle = auth_data->id_token_load_pending ||
             auth_data->user_data == nullptr || refresher.ref_count <= 0;
      uint64_t age =
          static_cast<uint64_t>(GetAuthClock().NowMs() - token_time_ms);
      if (!idle && age >= static_cast<uint64_t>(kTokenRefreshIntervalMs)) {
        refresh = StartGetToken(auth_data, /*force_refresh=*/true,
                                kUserFn_GetTokenRefresher);
      }
    }
    if (idle) {
      if (!ShuttingDown(refresher)) refresher.wake.Wait();
      continue;
    }
    if (refresh.status() != kFutureStatusInvalid) {
      renewed_for_ms = token_time_ms;
      WaitForCompletion(refresh);
    }

    // Until the next renewal is due; one already due (the thread ran late
    // since the age was read) is renewed now. After a failed renewal the
    // refresher does not retry by itself: a new token (OnIdTokenChanged)
    // or a new request for refresh restarts the schedule.
    for (;;) {
      {
        MutexLock lock(refresher.mutex);
        if (refresher.is_shutting_down || refresher.ref_count < 1) break;
      }
      const int64_t seen_ms = TokenTimeMs(refresher.listener);
      const int64_t wait_ms =
          seen_ms + kTokenRefreshIntervalMs - GetAuthClock().NowMs();
      if (wait_ms <= 0) {
        if (seen_ms != renewed_for_ms) break;
        refresher.wake.Wait();
        continue;
      }
      if (!GetAuthClock().WaitMs(
              &refresher.wake,
              static_cast<uint32_t>(std::min<int64_t>(wait_ms, UINT32_MAX)))) {
        break;
      }
    }
  }
}

}  // namespace

bool TokenNeedsRefresh(const UserData& user, bool force_refresh) {
  return force_refresh || user.id_token.empty() ||
         user.access_token_expiration_date <=
             AuthClockNowSeconds() + kTokenExpiryMarginSeconds;
}

GetTokenResult GetTokenInternal(AuthData* auth_data, bool force_refresh,
                                bool notify) {
  GetTokenResult result;
  if (!FIREBASE_ASSERT(auth_data)) {
    result.error = kAuthErrorFailure;
    return result;
  }
  std::string uid, refresh_token;
  {
    MutexLock lock(auth_data->future_impl.mutex());
    const UserData* user = auth_data->user_data.get();
    if (user == nullptr) {
      result.error = kAuthErrorNoSignedInUser;
      return result;
    }
    if (!TokenNeedsRefresh(*user, force_refresh)) {
      result.token = user->id_token;
      return result;
    }
    uid = user->uid;
    refresh_token = user->refresh_token;
  }

  SecureTokenRequest request(*auth_data->app,
                             auth_data->auth_impl->api_key.c_str(),
                             refresh_token.c_str());
  SecureTokenResponse response;
  SendRequest(auth_data, &request, &response);
  SecureTokenResult reply = ReadSecureToken(response);
  if (reply.error != kAuthErrorNone) {
    ApplySignOutRule(auth_data, reply.error);
    result.error = reply.error;
    return result;
  }

  bool token_changed = false;
  if (!reply.id_token.empty() || !reply.refresh_token.empty()) {
    MutexLock lock(auth_data->future_impl.mutex());
    UserData* user = auth_data->user_data.get();
    // The token belongs to the user it was asked for, nobody else.
    if (user == nullptr || user->uid != uid) {
      result.error = kAuthErrorNoSignedInUser;
      return result;
    }
    if (!reply.id_token.empty() && reply.id_token != user->id_token) {
      user->id_token = reply.id_token;
      user->access_token = reply.id_token;
      user->access_token_expiration_date = reply.expiry;
      token_changed = true;
    }
    if (!reply.refresh_token.empty()) user->refresh_token = reply.refresh_token;
  }
  if (token_changed && notify) NotifyIdTokenListeners(auth_data);
  result.token = reply.id_token;
  return result;
}

Future<std::string> StartGetToken(AuthData* auth_data, bool force_refresh,
                                  int operation) {
  Promise<std::string> promise(&auth_data->future_impl, operation);
  bool refresh;
  std::string token;
  {
    MutexLock lock(auth_data->future_impl.mutex());
    const UserData* user = auth_data->user_data.get();
    if (user == nullptr) {
      auth_data->future_impl.ClearLastResult(operation);
      return Future<std::string>();
    }
    refresh = TokenNeedsRefresh(*user, force_refresh);
    token = user->id_token;
  }
  if (!refresh) {
    promise.Complete(token);
    return promise.future();
  }
  FutureHandle handle = promise.handle();
  auth_data->auth_impl->scheduler.Schedule([auth_data, handle] {
    GetTokenResult result =
        GetTokenInternal(auth_data, /*force_refresh=*/true, /*notify=*/true);
    Promise<std::string> promise(&auth_data->future_impl, handle);
    if (result.error != kAuthErrorNone) {
      promise.Fail(result.error);
    } else {
      promise.Complete(result.token);
    }
  });
  return promise.future();
}

void StartTokenRefresher(Auth* auth) {
  AuthData* auth_data = auth->auth_data();
  TokenRefresher& refresher = auth_data->auth_impl->token_refresher;
  {
    MutexLock lock(refresher.mutex);
    refresher.is_shutting_down = false;
    refresher.auth = auth;
  }
  auth->AddIdTokenListener(&refresher.listener);
  {
    // The refresher's own listener does not ask for refreshes.
    MutexLock lock(refresher.mutex);
    refresher.ref_count = 0;
  }
  refresher.thread = std::thread(&RunRefresher, auth_data);
}

void StopTokenRefresher(Auth* auth) {
  TokenRefresher& refresher = auth->auth_data()->auth_impl->token_refresher;
  {
    MutexLock lock(refresher.mutex);
    refresher.is_shutting_down = true;
  }
  // Not under the refresher mutex: removal takes the listener lock and
  // lowers ref_count.
  auth->RemoveIdTokenListener(&refresher.listener);
  refresher.wake.Post();
  if (refresher.thread.joinable()) refresher.thread.join();
}

}  // namespace auth
}  // namespace firebase
