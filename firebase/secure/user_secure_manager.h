#ifndef FIREBASE_SECURE_USER_SECURE_MANAGER_H_
#define FIREBASE_SECURE_USER_SECURE_MANAGER_H_

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "firebase/base/mutex.h"
#include "firebase/futures/future.h"
#include "firebase/futures/reference_counted_future_impl.h"
#include "firebase/scheduler/scheduler.h"
#include "firebase/secure/safe_reference.h"
#include "firebase/secure/user_secure_internal.h"

namespace firebase {
namespace app {
namespace secure {

// The manager's operations, which are also their future indexes.
enum UserSecureFn {
  kUserSecureFnLoad = 0,
  kUserSecureFnSave = 1,
  kUserSecureFnDelete = 2,
  kUserSecureFnDeleteAll = 3,
  kUserSecureFnCount = 4,
};

// Errors of the manager's futures. Only a load fails: save and delete
// failures are logged by the store and complete with success.
enum UserSecureError {
  kUserSecureErrorNone = 0,
  kUserSecureErrorLoadFailed = 1,
};

// Whether a queued job may still run. A job that begins and a caller that
// cancels it race for the one change away from kQueued, so cancelling never
// has to wait for a job that is running.
class UserSecureJobState {
 public:
  // Called by the job: false when it was cancelled first.
  bool Begin() { return Leave(kRunning); }
  // False when the job had already begun.
  bool Cancel() { return Leave(kCancelled); }

 private:
  enum Phase { kQueued, kRunning, kCancelled };

  bool Leave(Phase next) {
    int expected = kQueued;
    return phase_.compare_exchange_strong(expected, next);
  }

  std::atomic<int> phase_{kQueued};
};

// What an operation's caller shares with its job. T is the future's result
// type: std::string for load, void for the others.
template <typename T>
struct UserSecureDataHandle : UserSecureJobState {
  UserSecureDataHandle(const std::string& key, const std::string& user_data,
                       ReferenceCountedFutureImpl* future_api,
                       FutureHandle future_handle)
      : key(key),
        user_data(user_data),
        future_api(future_api),
        future_handle(future_handle) {}

  const std::string key;        // The app name.
  const std::string user_data;  // For save: the record to store.
  // Used only while the manager is alive (see SafeReference).
  ReferenceCountedFutureImpl* const future_api;
  // Names the future without holding a reference: a job may be deleted on
  // the scheduler's thread after the manager and its futures are gone.
  const FutureHandle future_handle;
};

// Loads, saves and deletes records of a platform store asynchronously. The
// jobs of every manager in the process run one at a time, in the order
// they were started, on one shared scheduler thread, created with the first
// manager and shut down with the last. Starting an operation drops the
// previous job of the same kind if it has not begun (its future then stays
// pending); the last one started always runs.
//
// Records are stored as text; BinaryToAscii/AsciiToBinary convert.
//
// Thread-safety: operations may be started from any thread, also from a
// completion callback of this manager's futures (which run on the
// scheduler's thread). The manager must not be destroyed from inside such
// a callback, nor while another thread starts operations on it.
class UserSecureManager {
 public:
  // Records of `domain` ("auth") under `app_id` in this operating system's
  // credential store.
  UserSecureManager(const std::string& domain, const std::string& app_id);
  // Records in `store` (tests use an in-memory vault).
  explicit UserSecureManager(std::unique_ptr<UserSecureInternal> store);
  // Drops the jobs that have not begun and waits for one that is running.
  ~UserSecureManager();

  UserSecureManager(const UserSecureManager&) = delete;
  UserSecureManager& operator=(const UserSecureManager&) = delete;

  // The record of `app_name`; an absent or unreadable one completes with
  // kUserSecureErrorLoadFailed, an explanation and an empty result.
  Future<std::string> LoadUserData(const std::string& app_name);
  Future<void> SaveUserData(const std::string& app_name,
                            const std::string& user_data);
  Future<void> DeleteUserData(const std::string& app_name);
  Future<void> DeleteAllData();

  // "#" and the Base64 text of `original` (standard alphabet, no padding).
  static void BinaryToAscii(const std::string& original, std::string* encoded);
  // Decodes "#" + Base64 (either alphabet, padding optional) or "$" + pairs
  // of hexadecimal digits. False, with `decoded` empty, for anything else.
  static bool AsciiToBinary(const std::string& encoded, std::string* decoded);

 private:
  template <typename T>
  using Job = void (*)(SafeReference<UserSecureManager> manager,
                       std::shared_ptr<UserSecureDataHandle<T>> data,
                       UserSecureInternal* store);

  struct PendingJob {
    scheduler::RequestHandle request;
    std::shared_ptr<UserSecureJobState> state;
  };

  template <typename T>
  Future<T> Start(UserSecureFn fn, const std::string& key,
                  const std::string& user_data, Job<T> job);
  static void CancelUnstarted(PendingJob* job);

  std::unique_ptr<UserSecureInternal> store_;
  std::unique_ptr<ReferenceCountedFutureImpl> future_api_;
  // Never held while waiting for a job.
  Mutex jobs_mutex_;
  // The latest job of each kind.
  std::map<int, PendingJob> jobs_ GUARDED_BY(jobs_mutex_);
  SafeReference<UserSecureManager> safe_this_;
  scheduler::Scheduler* scheduler_;  // The shared one.
};

// Waits until the jobs queued so far on the credential stores' shared
// thread have run, for at most `timeout_ms`: a program that is about to end
// calls it so that a sign-in or sign-out just before reaches the store.
// True when they ran (or nothing is queued). Any thread but that one.
bool WaitForQueuedUserDataJobs(int64_t timeout_ms);

}  // namespace secure
}  // namespace app
}  // namespace firebase

#endif  // FIREBASE_SECURE_USER_SECURE_MANAGER_H_
