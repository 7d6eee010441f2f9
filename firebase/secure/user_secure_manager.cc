/*
 * Runs each manager's loads, saves and deletes as jobs on one scheduler thread that all managers
 * share, counted by a mutex-guarded reference count. Start() wraps a job function, the manager's
 * SafeReference, a shared data handle and the raw store pointer into a scheduler callback, and
 * records it in jobs_ as the latest job of its kind. RunJob() gates every job: first on the
 * handle's queued-to-running change, then on the manager still being alive. The destructor cancels
 * unstarted jobs before clearing the reference, then releases the scheduler and only afterwards
 * frees the futures and the store. BinaryToAscii/AsciiToBinary are independent static text codecs.
 */
#include "firebase/secure/user_secure_manager.h"

#include <string_view>
#include <utility>

#include "firebase/base/log.h"
#include "firebase/base/no_destructor.h"
#include "firebase/base/semaphore.h"
#include "firebase/scheduler/callback.h"
#include "firebase/secure/credential_vault.h"
#include "firebase/secure/user_secure_vault_internal.h"
#include "firebase/util/base64.h"

namespace firebase {
namespace app {
namespace secure {

namespace {

// The scheduler that every manager's jobs share.
struct SharedScheduler {
  Mutex mutex;
  // Number of live managers plus any WaitForQueuedUserDataJobs() call in progress; the scheduler
  // exists exactly while this is above zero.
  int references GUARDED_BY(mutex) = 0;
  scheduler::Scheduler* scheduler GUARDED_BY(mutex) = nullptr;
};

SharedScheduler& Shared() {
  // NoDestructor keeps the shared state usable by managers destroyed during static destruction.
  static NoDestructor<SharedScheduler> shared;
  return *shared;
}

scheduler::Scheduler* AcquireSharedScheduler() {
  SharedScheduler& shared = Shared();
  MutexLock lock(shared.mutex);
  // Only the 0-to-1 transition creates the scheduler, so concurrent first managers still share
  // one.
  if (shared.references++ == 0) shared.scheduler = new scheduler::Scheduler();
  return shared.scheduler;
}

void ReleaseSharedScheduler() {
  SharedScheduler& shared = Shared();
  scheduler::Scheduler* last = nullptr;
  {
    MutexLock lock(shared.mutex);
    // The swap empties the shared pointer under the lock, so a manager acquiring right after this
    // creates a fresh scheduler instead of getting the one about to be deleted.
    if (--shared.references == 0) std::swap(last, shared.scheduler);
  }
  // Shutting down waits for a running job, whose completion callbacks may
  // create a manager: not under the mutex. Queued jobs are dropped.
  delete last;
}

}  // namespace

bool WaitForQueuedUserDataJobs(int64_t timeout_ms) {
  {
    SharedScheduler& shared = Shared();
    MutexLock lock(shared.mutex);
    // With no references there is no scheduler and so nothing queued.
    if (shared.references == 0) return true;
  }
  // Holding a reference keeps the thread (and its queue) while waiting.
  scheduler::Scheduler* scheduler = AcquireSharedScheduler();
  // Shared so that the semaphore outlives this call when the wait times out and the marker job
  // runs later, or is dropped with the scheduler.
  auto ran = std::make_shared<Semaphore>();
  // Jobs run in the order they were scheduled, so this marker runs only after every job queued
  // before it.
  scheduler->Schedule([ran] { ran->Post(); });
  bool done = ran->TimedWait(timeout_ms);
  ReleaseSharedScheduler();
  return done;
}

namespace {

std::string LoadFailedMessage(const std::string& key) {
  return "Failed to read user data for app (" + key +
         ").  This could happen if the current user doesn't have access to "
         "the keystore, the keystore has been corrupted or the app "
         "intentionally deleted the stored data.";
}

// What every job does around its work: nothing once cancelled or once the
// manager is gone; the manager's destruction waits while the work runs.
template <typename T, typename Work>
void RunJob(const SafeReference<UserSecureManager>& manager,
            UserSecureDataHandle<T>* data, UserSecureInternal* store,
            const Work& work) {
  // Begin() comes before taking the mutex, so a job that lost the race to Cancel() returns without
  // blocking anyone.
  if (!data->Begin()) return;
  if (!FIREBASE_ASSERT(store != nullptr)) return;
  MutexLock lock(manager.mutex());
  // Checked under the lock because the manager may have been destroyed after this job was queued;
  // past this point the store and future_api are still valid.
  if (manager.GetReferenceUnsafe() == nullptr) return;
  work(store);
}

void LoadJob(SafeReference<UserSecureManager> manager,
             std::shared_ptr<UserSecureDataHandle<std::string>> data,
             UserSecureInternal* store) {
  RunJob(manager, data.get(), store, [&data](UserSecureInternal* store) {
    std::string record = store->LoadUserData(data->key);
    // An empty record is treated as absent: the store returns empty both for a missing record and
    // for a read failure, and saving empty data removes the record.
    if (record.empty()) {
      data->future_api->CompleteWithResult(
          data->future_handle, kUserSecureErrorLoadFailed,
          LoadFailedMessage(data->key).c_str(), std::string());
    } else {
      data->future_api->CompleteWithResult(data->future_handle,
                                           kUserSecureErrorNone, "", record);
    }
  });
}

// Save and delete failures are the store's to log; the futures succeed.
void SaveJob(SafeReference<UserSecureManager> manager,
             std::shared_ptr<UserSecureDataHandle<void>> data,
             UserSecureInternal* store) {
  RunJob(manager, data.get(), store, [&data](UserSecureInternal* store) {
    store->SaveUserData(data->key, data->user_data);
    data->future_api->Complete(data->future_handle, kUserSecureErrorNone, "");
  });
}

void DeleteJob(SafeReference<UserSecureManager> manager,
               std::shared_ptr<UserSecureDataHandle<void>> data,
               UserSecureInternal* store) {
  RunJob(manager, data.get(), store, [&data](UserSecureInternal* store) {
    store->DeleteUserData(data->key);
    data->future_api->Complete(data->future_handle, kUserSecureErrorNone, "");
  });
}

void DeleteAllJob(SafeReference<UserSecureManager> manager,
                  std::shared_ptr<UserSecureDataHandle<void>> data,
                  UserSecureInternal* store) {
  RunJob(manager, data.get(), store, [&data](UserSecureInternal* store) {
    store->DeleteAllData();
    data->future_api->Complete(data->future_handle, kUserSecureErrorNone, "");
  });
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes pairs of digits in either case; for example "4a" gives 4 << 4 | 10 = 0x4a. An odd length
// or any non-hex character fails, possibly with some bytes already appended to `output`.
bool HexDecode(std::string_view hex, std::string* output) {
  if (hex.size() % 2 != 0) return false;
  output->reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    int high = HexDigit(hex[i]);
    int low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    output->push_back(static_cast<char>(high << 4 | low));
  }
  return true;
}

}  // namespace

UserSecureManager::UserSecureManager(const std::string& domain,
                                     const std::string& app_id)
    : UserSecureManager(std::make_unique<UserSecureVaultInternal>(
          domain, app_id, CreatePlatformCredentialVault())) {}

UserSecureManager::UserSecureManager(std::unique_ptr<UserSecureInternal> store)
    : store_(std::move(store)),
      future_api_(
          std::make_unique<ReferenceCountedFutureImpl>(kUserSecureFnCount)),
      safe_this_(this),
      scheduler_(AcquireSharedScheduler()) {}

UserSecureManager::~UserSecureManager() {
  // Jobs are moved out under the lock and cancelled outside it.
  std::map<int, PendingJob> jobs;
  {
    MutexLock lock(jobs_mutex_);
    jobs.swap(jobs_);
  }
  for (auto& entry : jobs) CancelUnstarted(&entry.second);
  // Must come after cancelling and before freeing the store: a job that already began is still
  // using store_ and future_api_.
  safe_this_.ClearReference();
  // If this was the last manager, deleting the scheduler drops any jobs still queued, including
  // other managers' jobs only if none remain.
  ReleaseSharedScheduler();
  future_api_.reset();
  store_.reset();
}

void UserSecureManager::CancelUnstarted(PendingJob* job) {
  // A null state means no job of this kind was ever started. When Cancel() fails, the job has
  // already begun and is left to finish.
  if (job->state != nullptr && job->state->Cancel()) job->request.Cancel();
}

template <typename T>
Future<T> UserSecureManager::Start(UserSecureFn fn, const std::string& key,
                                   const std::string& user_data, Job<T> job) {
  FutureHandle handle = future_api_->AllocFuture<T>(fn);
  auto data = std::make_shared<UserSecureDataHandle<T>>(
      key, user_data, future_api_.get(), FutureHandle(handle.id()));
  auto* callback =
      new callback::CallbackVariadic<SafeReference<UserSecureManager>,
                                     std::shared_ptr<UserSecureDataHandle<T>>,
                                     UserSecureInternal*>(job, safe_this_, data,
                                                          store_.get());

  PendingJob previous;
  {
    MutexLock lock(jobs_mutex_);
    // jobs_ keeps one entry per kind; the new job replaces the previous one of the same kind,
    // whose future then stays pending if it is cancelled below.
    PendingJob& latest = jobs_[fn];
    previous = std::move(latest);
    latest.request = scheduler_->Schedule(callback);
    latest.state = data;
  }
  // A previous job that is already running, for example the one whose completion callback is
  // calling this, is not waited for.
  CancelUnstarted(&previous);
  return Future<T>(future_api_.get(), handle);
}

Future<std::string> UserSecureManager::LoadUserData(
    const std::string& app_name) {
  return Start<std::string>(kUserSecureFnLoad, app_name, std::string(),
                            &LoadJob);
}

Future<void> UserSecureManager::SaveUserData(const std::string& app_name,
                                             const std::string& user_data) {
  return Start<void>(kUserSecureFnSave, app_name, user_data, &SaveJob);
}

Future<void> UserSecureManager::DeleteUserData(const std::string& app_name) {
  return Start<void>(kUserSecureFnDelete, app_name, std::string(), &DeleteJob);
}

Future<void> UserSecureManager::DeleteAllData() {
  return Start<void>(kUserSecureFnDeleteAll, std::string(), std::string(),
                     &DeleteAllJob);
}

void UserSecureManager::BinaryToAscii(const std::string& original,
                                      std::string* encoded) {
  if (!FIREBASE_ASSERT(encoded != nullptr)) return;
  std::string base64;
  // On failure the output is cleared rather than left with old content.
  if (!Base64Encode(original, &base64)) {
    encoded->clear();
    return;
  }
  *encoded = "#" + base64;
}

bool UserSecureManager::AsciiToBinary(const std::string& encoded,
                                      std::string* decoded) {
  if (!FIREBASE_ASSERT(decoded != nullptr)) return false;
  // Cleared first so that every false return leaves `decoded` empty; `result` replaces it only on
  // success.
  decoded->clear();
  if (encoded.empty()) return false;
  // Safe after the empty check; for "#" or "$" the body is empty and decodes to an empty result.
  std::string_view body = std::string_view(encoded).substr(1);
  std::string result;
  bool ok = false;
  if (encoded[0] == '#') {
    ok = Base64Decode(body, &result);
  } else if (encoded[0] == '$') {
    ok = HexDecode(body, &result);
  }
  if (ok) decoded->swap(result);
  return ok;
}

}  // namespace secure
}  // namespace app
}  // namespace firebase
