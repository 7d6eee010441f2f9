// Registration and notification of the state and ID token listeners.
#include <algorithm>

#include "firebase/auth/auth.h"
#include "firebase/auth/auth_clock.h"
#include "firebase/auth/auth_data.h"
#include "firebase/base/log.h"

namespace firebase {
namespace auth {

namespace {

template <typename T>
bool Contains(const std::vector<T*>& list, const T* item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Removes `item` by moving the last element into its place (order is not
// kept); false when it was not there.
template <typename T>
bool SwapRemove(std::vector<T*>* list, const T* item) {
  auto it = std::find(list->begin(), list->end(), item);
  if (it == list->end()) return false;
  *it = list->back();
  list->pop_back();
  return true;
}

}  // namespace

// Both-way registration of listeners; the Auth's listener lock is held by
// the caller, the listener's own lock is taken here.
struct ListenerRegistration {
  // True when the listener was newly added on both sides.
  template <typename L>
  static bool Add(std::vector<L*>* auth_list, L* listener, Auth* auth) {
    bool listener_added = !Contains(*auth_list, listener);
    if (listener_added) auth_list->push_back(listener);
    bool auth_added;
    {
      MutexLock lock(listener->mutex_);
      auth_added = !Contains(listener->auths_, auth);
      if (auth_added) listener->auths_.push_back(auth);
    }
    if (!FIREBASE_ASSERT(listener_added == auth_added)) return false;
    return listener_added;
  }

  // True when the Auth's list lost the listener.
  template <typename L>
  static bool Remove(std::vector<L*>* auth_list, L* listener, Auth* auth) {
    bool removed = SwapRemove(auth_list, listener);
    MutexLock lock(listener->mutex_);
    SwapRemove(&listener->auths_, auth);
    return removed;
  }

  // Unregisters `listener` from every Auth it is registered with.
  template <typename L>
  static void RemoveEverywhere(L* listener, void (Auth::*remove)(L* listener)) {
    for (;;) {
      Auth* auth;
      {
        MutexLock lock(listener->mutex_);
        if (listener->auths_.empty()) return;
        auth = listener->auths_.back();
      }
      (auth->*remove)(listener);
      // An Auth without data cannot unregister: forget it here.
      MutexLock lock(listener->mutex_);
      SwapRemove(&listener->auths_, auth);
    }
  }
};

AuthStateListener::~AuthStateListener() {
  ListenerRegistration::RemoveEverywhere<AuthStateListener>(
      this, &Auth::RemoveAuthStateListener);
}

IdTokenListener::~IdTokenListener() {
  ListenerRegistration::RemoveEverywhere<IdTokenListener>(
      this, &Auth::RemoveIdTokenListener);
}

void Auth::AddAuthStateListener(AuthStateListener* listener) {
  if (auth_data_ == nullptr || listener == nullptr) return;
  MutexLock lock(auth_data_->listeners_mutex);
  if (ListenerRegistration::Add(&auth_data_->auth_state_listeners, listener,
                                this) &&
      !auth_data_->persistent_load_pending) {
    listener->OnAuthStateChanged(this);
  }
}

void Auth::AddIdTokenListener(IdTokenListener* listener) {
  if (auth_data_ == nullptr || listener == nullptr) return;
  MutexLock lock(auth_data_->listeners_mutex);
  if (!ListenerRegistration::Add(&auth_data_->id_token_listeners, listener,
                                 this)) {
    return;
  }
  if (!auth_data_->id_token_load_pending) listener->OnIdTokenChanged(this);
  // Somebody wants fresh tokens.
  TokenRefresher& refresher = auth_data_->auth_impl->token_refresher;
  {
    MutexLock refresher_lock(refresher.mutex);
    ++refresher.ref_count;
  }
  refresher.wake.Post();
}

void Auth::RemoveAuthStateListener(AuthStateListener* listener) {
  if (auth_data_ == nullptr || listener == nullptr) return;
  MutexLock lock(auth_data_->listeners_mutex);
  ListenerRegistration::Remove(&auth_data_->auth_state_listeners, listener,
                               this);
}

void Auth::RemoveIdTokenListener(IdTokenListener* listener) {
  if (auth_data_ == nullptr || listener == nullptr) return;
  MutexLock lock(auth_data_->listeners_mutex);
  if (ListenerRegistration::Remove(&auth_data_->id_token_listeners, listener,
                                   this)) {
    TokenRefresher& refresher = auth_data_->auth_impl->token_refresher;
    MutexLock refresher_lock(refresher.mutex);
    --refresher.ref_count;
  }
}

void NotifyAuthStateListeners(AuthData* auth_data) {
  MutexLock lock(auth_data->listeners_mutex);
  auth_data->persistent_load_pending = false;
  std::vector<AuthStateListener*> listeners = auth_data->auth_state_listeners;
  LogDebug("Auth state changed. Notifying %d listeners.",
           static_cast<int>(listeners.size()));
  for (AuthStateListener* listener : listeners) {
    // An earlier listener may have removed this one.
    if (Contains(auth_data->auth_state_listeners, listener)) {
      listener->OnAuthStateChanged(auth_data->auth);
    }
  }
}

void NotifyIdTokenListeners(AuthData* auth_data) {
  MutexLock lock(auth_data->listeners_mutex);
  auth_data->id_token_load_pending = false;
  std::vector<IdTokenListener*> listeners = auth_data->id_token_listeners;
  LogDebug("ID token changed. Notifying %d listeners.",
           static_cast<int>(listeners.size()));
  for (IdTokenListener* listener : listeners) {
    if (Contains(auth_data->id_token_listeners, listener)) {
      listener->OnIdTokenChanged(auth_data->auth);
    }
  }
}

void NotifyAllListenersUnlessDestructing(AuthData* auth_data) {
  MutexLock lock(auth_data->destructing_mutex);
  if (auth_data->destructing) return;
  NotifyAuthStateListeners(auth_data);
  NotifyIdTokenListeners(auth_data);
}

void CurrentUserBlockListener::OnAuthStateChanged(Auth* /*auth*/) {
  semaphore_.Post();
}

void FunctionRegistryAuthStateListener::OnAuthStateChanged(Auth* /*auth*/) {
  std::vector<AuthStateCallback> callbacks;
  {
    MutexLock lock(mutex_);
    callbacks = callbacks_;
  }
  for (const AuthStateCallback& entry : callbacks) {
    if (entry.callback != nullptr) entry.callback(entry.context);
  }
}

void FunctionRegistryAuthStateListener::Add(const AuthStateCallback& callback) {
  MutexLock lock(mutex_);
  callbacks_.push_back(callback);
}

void FunctionRegistryAuthStateListener::Remove(
    const AuthStateCallback& callback) {
  MutexLock lock(mutex_);
  auto it = std::find(callbacks_.begin(), callbacks_.end(), callback);
  if (it != callbacks_.end()) callbacks_.erase(it);
}

void IdTokenRefreshListener::OnIdTokenChanged(Auth* auth) {
  MutexLock lock(mutex_);
  AuthData* auth_data = auth->auth_data();
  if (auth_data == nullptr) return;
  MutexLock user_lock(auth_data->future_impl.mutex());
  if (auth_data->user_data != nullptr) {
    wake_->Post();
    token_ = auth_data->user_data->id_token;
    token_time_ms_ = GetAuthClock().NowMs();
  } else {
    token_.clear();
  }
}

}  // namespace auth
}  // namespace firebase
