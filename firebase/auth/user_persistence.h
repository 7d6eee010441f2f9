#ifndef FIREBASE_AUTH_USER_PERSISTENCE_H_
#define FIREBASE_AUTH_USER_PERSISTENCE_H_

namespace firebase {
namespace auth {

struct AuthData;

// Loads the user stored for the Auth's app, installs it, and then (in a
// job on the Auth's worker, unless the Auth is being destroyed) notifies
// both listener lists: that first notification ends the wait of
// current_user(). Without a user store the load completes at once with
// nothing stored; the store plugs in at CompletePersistedUserLoad.
void StartLoadingPersistedUser(AuthData* auth_data);

}  // namespace auth
}  // namespace firebase

#endif  // FIREBASE_AUTH_USER_PERSISTENCE_H_
