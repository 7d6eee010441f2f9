#ifndef FIREBASE_AUTH_AUTH_DATA_H_
#define FIREBASE_AUTH_AUTH_DATA_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "firebase/auth/after_load_queue.h"
#include "firebase/auth/auth.h"
#include "firebase/auth/phone_verification.h"
#include "firebase/auth/provider_flow.h"
#include "firebase/auth/user.h"
#include "firebase/auth/user_data.h"
#include "firebase/auth/user_persistence.h"
#include "firebase/base/mutex.h"
#include "firebase/base/semaphore.h"
#include "firebase/futures/reference_counted_future_impl.h"
#include "firebase/rest/transport_curl.h"
#include "firebase/scheduler/scheduler.h"

namespace firebase {
class App;

namespace auth {

// The operation indexes of the last results.
enum AuthApiFunction {
  kAuthFn_FetchProvidersForEmail = 0,
  kAuthFn_SignInWithCustomToken,
  kAuthFn_SignInWithCredential,
  kAuthFn_SignInAndRetrieveDataWithCredential,
  kAuthFn_SignInAnonymously,
  kAuthFn_SignInWithEmailAndPassword,
  kAuthFn_SignInWithProvider,
  kAuthFn_CreateUserWithEmailAndPassword,
  kAuthFn_SendPasswordResetEmail,
  kUserFn_GetToken,
  kUserFn_UpdateEmail,
  kUserFn_UpdatePassword,
  kUserFn_Reauthenticate,
  kUserFn_ReauthenticateAndRetrieveData,
  kUserFn_SendEmailVerification,
  kUserFn_SendEmailVerificationBeforeUpdatingEmail,
  kUserFn_Unused16,
  kUserFn_UpdateUserProfile,
  kUserFn_LinkWithCredential,
  kUserFn_LinkWithProvider,
  kUserFn_ReauthenticateWithProvider,
  kUserFn_Unlink,
  kUserFn_UpdatePhoneNumberCredential,
  kUserFn_Reload,
  kUserFn_Delete,
  kUserFn_GetTokenRefresher,
  kUserFn_GetTokenFromRegistry,
  kAuthFn_ApplyActionCode,
  kAuthFn_CheckActionCode,
  kAuthFn_VerifyPasswordResetCode,
  kAuthFn_ConfirmPasswordReset,
  kAuthFn_SendSignInLinkToEmail,
  kAuthFn_SignInWithEmailLink,
  kAuthFn_RevokeTokenWithAuthorizationCode,
  kNumAuthFunctions
};

// The functions the engine offers other services of its app through the
// app's function registry (registered in the order 0, 4, 1, 2, 3, 5, 6).
enum AuthRegistryFunction : uint32_t {
  // out: std::string* — the token the refresh listener last saw.
  kAuthFnGetCurrentToken = 0,
  // Raise / lower the token refresher's count of interested parties.
  kAuthFnStartTokenRefresh = 1,
  kAuthFnStopTokenRefresh = 2,
  // args: bool* force refresh; out: Future<std::string>*.
  kAuthFnGetTokenAsync = 3,
  // out: std::string* (may be null) — the signed-in user's uid.
  kAuthFnGetCurrentUserUid = 4,
  // args: AuthStateCallback*.
  kAuthFnAddAuthStateCallback = 5,
  kAuthFnRemoveAuthStateCallback = 6,
};

// A state callback registered through the function registry.
struct AuthStateCallback {
  void (*callback)(void* context) = nullptr;
  void* context = nullptr;
  bool operator==(const AuthStateCallback&) const = default;
};

// Releases a semaphore on the first state notification: how
// current_user() waits for the stored user to load.
class CurrentUserBlockListener : public AuthStateListener {
 public:
  void OnAuthStateChanged(Auth* auth) override;
  Semaphore& semaphore() { return semaphore_; }

 private:
  Semaphore semaphore_;
};

// Calls the callbacks registered through the function registry, in
// order. Thread-safety: the callbacks are guarded by its own mutex.
class FunctionRegistryAuthStateListener : public AuthStateListener {
 public:
  void OnAuthStateChanged(Auth* auth) override;
  void Add(const AuthStateCallback& callback);
  // Removes the first equal entry; the order of the rest is kept.
  void Remove(const AuthStateCallback& callback);

 private:
  Mutex mutex_;
  std::vector<AuthStateCallback> callbacks_ GUARDED_BY(mutex_);
};

// Remembers the last ID token seen and when, and wakes the token
// refresher. The refresher thread itself belongs to token refresh.
// Lock order: its mutex before the user-data lock.
class IdTokenRefreshListener : public IdTokenListener {
 public:
  explicit IdTokenRefreshListener(Semaphore* wake) : wake_(wake) {}
  void OnIdTokenChanged(Auth* auth) override;

  Mutex& mutex() LOCK_RETURNED(mutex_) { return mutex_; }
  const std::string& token() const REQUIRES(mutex_) { return token_; }
  int64_t token_time_ms() const REQUIRES(mutex_) { return token_time_ms_; }

 private:
  Semaphore* wake_;
  Mutex mutex_;
  int64_t token_time_ms_ GUARDED_BY(mutex_) = 0;
  std::string token_ GUARDED_BY(mutex_);
};

// The token refresher's state (see token_refresh.h). ref_count counts who
// wants fresh tokens: the application's ID token listeners and start
// requests through the function registry.
// Lock order: mutex before the listener's mutex before the user-data lock.
struct TokenRefresher {
  TokenRefresher() : listener(&wake) {}
  Mutex mutex ACQUIRED_BEFORE(listener.mutex());
  int32_t ref_count GUARDED_BY(mutex) = 0;
  bool is_shutting_down GUARDED_BY(mutex) = false;
  Semaphore wake;
  IdTokenRefreshListener listener;
  std::thread thread;
  Auth* auth = nullptr;
};

// The per-app parts of the engine that outlive nothing but their Auth.
struct AuthImpl {
  AuthImpl(std::string api_key, std::string app_name)
      : api_key(std::move(api_key)), app_name(std::move(app_name)) {}

  const std::string api_key;
  const std::string app_name;
  TokenRefresher token_refresher;
  // Stores the signed-in user when the state changes; a state listener.
  std::unique_ptr<UserDataPersist> user_data_persist;
  std::unique_ptr<FunctionRegistryAuthStateListener> function_registry_listener;
  // Runs every network operation of the Auth, one at a time.
  scheduler::Scheduler scheduler;
  // What waits for the stored user to load, in order; opened by the load's
  // first notification, closed when deletion begins.
  AfterLoadQueue after_load{&scheduler};
  // Every transfer the Auth sends, so that deletion can end them.
  const std::shared_ptr<rest::TransferGroup> transfers =
      std::make_shared<rest::TransferGroup>();
  // Sign-ins through the system browser in progress.
  ProviderFlows provider_flows;
  // Phone verifications in progress.
  PhoneVerifications phone_verifications;
  // The scheduler's thread, set by its first job: current_user() there
  // must not wait for the load, whose notification is a later job.
  std::atomic<std::thread::id> worker_thread{};

  // Set on the caller's thread, read on the worker.
  Mutex settings_mutex;
  std::string language_code GUARDED_BY(settings_mutex);
  AuthSettings settings GUARDED_BY(settings_mutex);
  std::string emulator_address GUARDED_BY(settings_mutex);
  bool environment_emulator_warned GUARDED_BY(settings_mutex) = false;
};

// The state of one Auth. user_data and user_infos are read and replaced
// only under future_impl.mutex() (the user-data lock); the listener lists
// only under listeners_mutex.
//
// Lock order: listeners_mutex before a listener's own mutex before the
// user-data lock. Nobody notifies listeners or completes a future while
// holding the user-data lock (it is the future API's mutex).
struct AuthData {
  AuthData(App* app, Auth* auth, std::unique_ptr<AuthImpl> impl);
  ~AuthData();

  App* const app;
  Auth* auth;
  ReferenceCountedFutureImpl future_impl;
  std::string future_api_id;
  // A view permanently bound to this AuthData.
  User current_user;
  std::unique_ptr<AuthImpl> auth_impl;
  std::unique_ptr<UserData> user_data GUARDED_BY(future_impl.mutex());
  std::vector<std::unique_ptr<UserInfoInterfaceImpl>> user_infos
      GUARDED_BY(future_impl.mutex());
  std::vector<AuthStateListener*> auth_state_listeners
      GUARDED_BY(listeners_mutex);
  std::vector<IdTokenListener*> id_token_listeners GUARDED_BY(listeners_mutex);
  Mutex listeners_mutex ACQUIRED_BEFORE(future_impl.mutex());
  // Set until the first notification of each list: listeners added
  // meanwhile are not called at registration (the notification tells
  // them), and the token refresher waits. One per list, as the state list
  // is told before the token list: a token listener added in between is
  // told by the notification alone. Written under listeners_mutex; atomic
  // so that the refresher may read them without.
  std::atomic<bool> persistent_load_pending{true};
  std::atomic<bool> id_token_load_pending{true};
  // Set until the stored user has loaded or a sign-in or sign-out came
  // first (which then wins: the load installs nothing).
  bool stored_user_may_install GUARDED_BY(future_impl.mutex()) = true;
  // Advanced by every sign-out and every sign-in that installs a user: a
  // sign-in through the browser, which takes its time, uses its credential
  // only while this has not moved since it started.
  uint64_t sign_in_generation GUARDED_BY(future_impl.mutex()) = 0;
  bool destructing GUARDED_BY(destructing_mutex) = false;
  Mutex destructing_mutex;
};

// The owner key of the process-wide future API that credential
// operations share; deleted with the last Auth.
extern const char kAuthCredentialsFutureOwner[];

// Notifies every listener of a list; see Auth's listener rules. Must not
// be called with the user-data lock held.
void NotifyAuthStateListeners(AuthData* auth_data);
void NotifyIdTokenListeners(AuthData* auth_data);

// Both lists, state first, unless the Auth is being destroyed: for
// changes found by jobs.
void NotifyAllListenersUnlessDestructing(AuthData* auth_data);

// The address given to UseEmulator on the Auth of `app`; when there is
// none, `environment_address` (warning once per Auth that traffic then
// goes unencrypted to the emulator).
std::string EmulatorAddressForRequest(App& app,
                                      const std::string& environment_address);

// Whether this Auth's requests go to an emulator (UseEmulator, or the
// environment).
bool EmulatorInUse(AuthData* auth_data);

// The Auth language code when not empty; for the requests that send it.
std::string LanguageCode(AuthData* auth_data);

}  // namespace auth
}  // namespace firebase

#endif  // FIREBASE_AUTH_AUTH_DATA_H_
