#include "firebase/auth/user_persistence.h"

#include <memory>
#include <utility>
#include <vector>

#include "firebase/app/app.h"
#include "firebase/auth/auth_data.h"
#include "firebase/auth/persisted_user.h"
#include "firebase/auth/token_refresh.h"
#include "firebase/base/log.h"
#include "firebase/base/no_destructor.h"
#include "firebase/futures/future_wait.h"

namespace firebase {
namespace auth {

using app::secure::UserSecureManager;

namespace {

constexpr char kDomain[] = "auth";
// How long Flush waits for the store.
constexpr int64_t kFlushTimeoutMs = 10000;

struct FactoryHolder {
  Mutex mutex;
  UserSecureManagerFactory factory;
};

FactoryHolder& Factory() {
  static NoDestructor<FactoryHolder> holder;
  return *holder;
}

std::unique_ptr<UserDataPersist> MakeUserDataPersist(
    const std::string& app_identifier) {
  UserSecureManagerFactory factory;
  {
    MutexLock lock(Factory().mutex);
    factory = Factory().factory;
  }
  if (factory) {
    if (auto store = factory(app_identifier)) {
      return std::make_unique<UserDataPersist>(std::move(store));
    }
  }
  return std::make_unique<UserDataPersist>(app_identifier);
}

// What a completed load brought.
enum class LoadOutcome {
  kNothing,  // No record, or none readable (the store's error).
  kCorrupt,  // A record that does not decode: logged, to be replaced.
  kUser,
};

LoadOutcome DecodeLoaded(const Future<std::string>& loaded, UserData* user,
                         std::vector<UserInfoData>* providers) {
  if (loaded.error() != app::secure::kUserSecureErrorNone) {
    LogDebug("%s", loaded.error_message());
    return LoadOutcome::kNothing;
  }
  const std::string* text = loaded.result();
  if (text == nullptr || text->empty()) return LoadOutcome::kNothing;
  std::string bytes;
  if (!UserSecureManager::AsciiToBinary(*text, &bytes)) {
    LogWarning("Auth: Error decoding persistent user data.");
    return LoadOutcome::kCorrupt;
  }
  switch (ParsePersistedUser(bytes, user, providers)) {
    case PersistedUserStatus::kOk:
      return LoadOutcome::kUser;
    case PersistedUserStatus::kUnverifiable:
      LogWarning("Auth: Error verifying persistent user data.");
      return LoadOutcome::kCorrupt;
    case PersistedUserStatus::kNoRoot:
      LogWarning("Auth: Error reading persistent user data.");
      return LoadOutcome::kCorrupt;
  }
  return LoadOutcome::kCorrupt;
}

// The first notification after loading, on the Auth's worker: a loaded
// token about to expire is renewed before anybody sees it. Then what
// waited for the load runs, in order.
void NotifyAfterLoad(AuthData* auth_data) {
  GetTokenInternal(auth_data, /*force_refresh=*/false, /*notify=*/false);
  NotifyAllListenersUnlessDestructing(auth_data);
  auth_data->auth_impl->after_load.Open();
}

// Whether the store has not finished `job`, the last of its kind: the same
// job started now would replace it, or run again right after it.
bool Unfinished(const Future<void>& job) {
  return job.status() == kFutureStatusPending;
}

// Waits at most `timeout_ms` for `future` and its completion callbacks.
void WaitBriefly(const Future<void>& future, int64_t timeout_ms) {
  if (!WaitForCompletion(future, timeout_ms)) {
    LogWarning("Auth: the user store did not finish writing in time.");
  }
}

}  // namespace

void SetUserSecureManagerFactory(UserSecureManagerFactory factory) {
  MutexLock lock(Factory().mutex);
  Factory().factory = std::move(factory);
}

std::string PersistenceAppIdentifier(const AppOptions& options) {
  const std::string& package_name = options.package_name();
  const std::string& project_id = options.project_id();
  if (package_name.empty()) return project_id;
  if (project_id.empty()) return package_name;
  return package_name + "." + project_id;
}

UserDataPersist::UserDataPersist(const std::string& app_identifier)
    : store_(std::make_unique<UserSecureManager>(kDomain, app_identifier)) {}

UserDataPersist::UserDataPersist(std::unique_ptr<UserSecureManager> store)
    : store_(std::move(store)) {}

UserDataPersist::~UserDataPersist() = default;

void UserDataPersist::OnAuthStateChanged(Auth* auth) {
  AuthData* auth_data = auth->auth_data();
  if (auth_data == nullptr) return;
  MutexLock lock(mutex_);
  bool signed_in;
  {
    MutexLock user_lock(auth_data->future_impl.mutex());
    signed_in = auth_data->user_data != nullptr;
  }
  if (signed_in) {
    SaveUserData(auth_data);
  } else if (!record_absent_) {
    DeleteUserData(auth_data);
  }
}

Future<std::string> UserDataPersist::LoadUserData(AuthData* auth_data) {
  if (auth_data == nullptr) return Future<std::string>();
  Future<std::string> loaded =
      store_->LoadUserData(auth_data->auth_impl->app_name);
  loaded.AddOnCompletion([this, auth_data](const Future<std::string>& done) {
    CompleteLoad(auth_data, done);
  });
  return loaded;
}

Future<void> UserDataPersist::SaveUserData(AuthData* auth_data) {
  if (auth_data == nullptr) return Future<void>();
  MutexLock lock(mutex_);
  std::string bytes, uid;
  {
    MutexLock user_lock(auth_data->future_impl.mutex());
    if (auth_data->user_data == nullptr) return Future<void>();
    uid = auth_data->user_data->uid;
    std::vector<UserInfoData> providers;
    providers.reserve(auth_data->user_infos.size());
    for (const auto& info : auth_data->user_infos) {
      if (info != nullptr) providers.push_back(info->data());
    }
    bytes = SerializePersistedUser(*auth_data->user_data, providers);
  }
  std::string text;
  UserSecureManager::BinaryToAscii(bytes, &text);
  if (last_started_ == text && Unfinished(last_save_)) return last_save_;
  if (uid != stored_uid_) {
    // Another user's record, or an unknown one: gone before the save, so
    // that a save failing part-way leaves nobody rather than them.
    last_delete_ = store_->DeleteUserData(auth_data->auth_impl->app_name);
    stored_uid_ = uid;
  }
  record_absent_ = false;
  last_started_ = text;
  last_save_ = store_->SaveUserData(auth_data->auth_impl->app_name, text);
  return last_save_;
}

Future<void> UserDataPersist::DeleteUserData(AuthData* auth_data) {
  if (auth_data == nullptr) return Future<void>();
  MutexLock lock(mutex_);
  if (last_started_ == "" && Unfinished(last_delete_)) return last_delete_;
  stored_uid_.clear();
  last_started_ = "";
  last_delete_ = store_->DeleteUserData(auth_data->auth_impl->app_name);
  return last_delete_;
}

void UserDataPersist::Flush() {
  Future<void> save, remove;
  {
    MutexLock lock(mutex_);
    save = last_save_;
    remove = last_delete_;
  }
  // The latest job of each kind always runs; earlier ones may have been
  // replaced and stay pending for ever.
  WaitBriefly(save, kFlushTimeoutMs);
  WaitBriefly(remove, kFlushTimeoutMs);
}

void UserDataPersist::CompleteLoad(AuthData* auth_data,
                                   const Future<std::string>& loaded) {
  MutexLock destructing_lock(auth_data->destructing_mutex);
  if (auth_data->destructing) return;
  UserData user;
  std::vector<UserInfoData> providers;
  LoadOutcome outcome = DecodeLoaded(loaded, &user, &providers);
  {
    // Before the user-data lock, so that a save started by a sign-in
    // either sees the flag below or comes after it and clears it.
    MutexLock lock(mutex_);
    bool may_install;
    {
      MutexLock user_lock(auth_data->future_impl.mutex());
      may_install = auth_data->stored_user_may_install;
      auth_data->stored_user_may_install = false;
      if (may_install && outcome == LoadOutcome::kUser) {
        stored_uid_ = user.uid;
        auth_data->user_data = std::make_unique<UserData>(std::move(user));
        auth_data->user_infos.clear();
        for (const UserInfoData& record : providers) {
          auth_data->user_infos.push_back(
              std::make_unique<UserInfoInterfaceImpl>(record));
        }
      }
    }
    if (may_install && outcome == LoadOutcome::kNothing) record_absent_ = true;
  }
  auth_data->auth_impl->scheduler.Schedule(
      [auth_data] { NotifyAfterLoad(auth_data); });
}

void StartLoadingPersistedUser(AuthData* auth_data) {
  AuthImpl* impl = auth_data->auth_impl.get();
  impl->user_data_persist =
      MakeUserDataPersist(PersistenceAppIdentifier(auth_data->app->options()));
  auth_data->auth->AddAuthStateListener(impl->user_data_persist.get());
  impl->user_data_persist->LoadUserData(auth_data);
}

void SaveUserDataNow(AuthData* auth_data) {
  if (UserDataPersist* persist =
          auth_data->auth_impl->user_data_persist.get()) {
    persist->SaveUserData(auth_data);
  }
}

void DeleteUserDataNow(AuthData* auth_data) {
  if (UserDataPersist* persist =
          auth_data->auth_impl->user_data_persist.get()) {
    persist->DeleteUserData(auth_data);
  }
}

}  // namespace auth
}  // namespace firebase
