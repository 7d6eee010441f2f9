#ifndef FIREBASE_AUTH_USER_PERSISTENCE_H_
#define FIREBASE_AUTH_USER_PERSISTENCE_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "firebase/auth/auth.h"
#include "firebase/base/mutex.h"
#include "firebase/futures/future.h"
#include "firebase/secure/user_secure_manager.h"

namespace firebase {
class AppOptions;

namespace auth {

struct AuthData;

// Makes the secure store of each Auth created from now on, given the app
// identifier; an empty function restores the default, the operating
// system's credential store. Tests and tools use an in-memory vault.
using UserSecureManagerFactory =
    std::function<std::unique_ptr<app::secure::UserSecureManager>(
        const std::string& app_identifier)>;
void SetUserSecureManagerFactory(UserSecureManagerFactory factory);

// The identifier under which an app's user is stored: package name and
// project ID joined by ".", or whichever of the two is not empty.
std::string PersistenceAppIdentifier(const AppOptions& options);

// Keeps the signed-in user of one Auth in the secure user-data store
// (domain "auth", the app's name as key), as the text form of a
// SerializePersistedUser buffer. As a state listener it saves the user
// after every change of who is signed in, or deletes the record when
// nobody is.
//
// Saves and deletes are started under one mutex, a save reading the user
// in the same step, so they reach the store in the order of the states
// they describe; a save finds nobody signed in and writes nothing rather
// than bring back a user signed out meanwhile.
//
// A save or delete is not started again while the same one is still
// queued: the store would drop the queued job for a new one behind
// everything queued meanwhile, and a program that drains the store's queue
// once before it ends would lose what a sign-in or sign-out completed just
// before had stored. The first notification after loading repeats the
// save or delete of a sign-in or sign-out that came while loading.
//
// Lock order: the Auth's listener lock before this mutex before the
// user-data lock. Store operations are started under this mutex but never
// under the user-data lock.
//
// Thread-safety: every member may be called from any thread.
class UserDataPersist : public AuthStateListener {
 public:
  explicit UserDataPersist(const std::string& app_identifier);
  explicit UserDataPersist(
      std::unique_ptr<app::secure::UserSecureManager> store);
  ~UserDataPersist() override;

  void OnAuthStateChanged(Auth* auth) override;

  // Starts loading the stored user; its completion installs the user and
  // schedules the first notification (see StartLoadingPersistedUser).
  Future<std::string> LoadUserData(AuthData* auth_data);
  // Stores the signed-in user; invalid, writing nothing, when nobody is.
  // Both return the queued job's future when it is the same.
  Future<void> SaveUserData(AuthData* auth_data);
  Future<void> DeleteUserData(AuthData* auth_data);

  // Waits until the last save and delete started have reached the store
  // (at most a while: a store that hangs must not hang the caller).
  void Flush();

 private:
  // Completion of the load, on the store's thread or the caller's.
  void CompleteLoad(AuthData* auth_data, const Future<std::string>& loaded);

  Mutex mutex_;
  std::unique_ptr<app::secure::UserSecureManager> store_;
  // The store is known to hold no record: the load found none and nothing
  // was saved since. A record absent or unreadable at start-up is then not
  // deleted by the first notification; an unreadable one is kept for the
  // next run.
  bool record_absent_ GUARDED_BY(mutex_) = false;
  // The uid whose record the store holds, as far as known (empty: nobody's
  // or unknown). The store puts the previous record back when a save fails
  // part-way; that must never be another user's, so a save for another
  // uid deletes the record first.
  std::string stored_uid_ GUARDED_BY(mutex_);
  Future<void> last_save_ GUARDED_BY(mutex_);
  Future<void> last_delete_ GUARDED_BY(mutex_);
  // What the last save or delete started leaves in the store: the save's
  // text, empty for a delete; none before the first.
  std::optional<std::string> last_started_ GUARDED_BY(mutex_);
};

// Creates the Auth's UserDataPersist, registers it and starts loading the
// stored user. When the load completes (unless the Auth is being
// destroyed) the user is installed without notifying anybody, unless a
// sign-in or sign-out came first, and a job on the Auth's worker renews a
// token about to expire and then notifies both listener lists: that first
// notification ends the wait of current_user().
void StartLoadingPersistedUser(AuthData* auth_data);

// Stores the signed-in user at once: for changes that keep the uid, which
// raise no state notification.
void SaveUserDataNow(AuthData* auth_data);

// Deletes the stored user: for a sign-out while it is still loading, which
// notifies nobody.
void DeleteUserDataNow(AuthData* auth_data);

}  // namespace auth
}  // namespace firebase

#endif  // FIREBASE_AUTH_USER_PERSISTENCE_H_
