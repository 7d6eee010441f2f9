#include "firebase/auth/user_persistence.h"

#include "firebase/auth/auth_data.h"

namespace firebase {
namespace auth {

namespace {

// The first notification after loading.
void NotifyAfterLoad(AuthData* auth_data) {
  // This is where a loaded token about to expire gets renewed before
  // anybody sees it, once token refresh exists.
  NotifyAllListenersUnlessDestructing(auth_data);
}

// Runs when the store has answered (here: at once, with nothing stored).
void CompletePersistedUserLoad(AuthData* auth_data) {
  MutexLock lock(auth_data->destructing_mutex);
  if (auth_data->destructing) return;
  // A stored record is decoded and installed here, under the user-data
  // lock, without notifying anybody.
  auth_data->auth_impl->scheduler.Schedule(
      [auth_data] { NotifyAfterLoad(auth_data); });
}

}  // namespace

void StartLoadingPersistedUser(AuthData* auth_data) {
  CompletePersistedUserLoad(auth_data);
}

}  // namespace auth
}  // namespace firebase
