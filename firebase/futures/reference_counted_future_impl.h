#ifndef FIREBASE_FUTURES_REFERENCE_COUNTED_FUTURE_IMPL_H_
#define FIREBASE_FUTURES_REFERENCE_COUNTED_FUTURE_IMPL_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "firebase/base/cond_var.h"
#include "firebase/base/mutex.h"
#include "firebase/futures/cleanup_registry.h"
#include "firebase/futures/future.h"
#include "firebase/futures/future_proxy_group.h"

namespace firebase {

// One registered completion callback.
struct CompletionCallbackRecord {
  CompletionCallback callback = nullptr;
  void* user_data = nullptr;
  void (*user_data_delete_fn)(void*) = nullptr;
};

// The state of one live future. Owned by its ReferenceCountedFutureImpl and
// only touched under that API's mutex.
struct FutureBacking {
  FutureStatus status = kFutureStatusPending;
  int error = 0;
  std::string error_message;
  int reference_count = 0;
  // Its completion callbacks running now, with the API mutex released.
  int running_callbacks = 0;
  // The typed result (null for Future<void>), freed by data_delete_fn.
  void* data = nullptr;
  void (*data_delete_fn)(void*) = nullptr;
  // Service-defined; freed by context_data_delete_fn.
  void* context_data = nullptr;
  void (*context_data_delete_fn)(void*) = nullptr;
  std::unique_ptr<CompletionCallbackRecord> single_callback;
  // Run after the single callback, in order of addition.
  std::list<CompletionCallbackRecord> additional_callbacks;
  // Set while the future is the subject of last-result proxies.
  std::unique_ptr<FutureProxyGroup> proxy_group;
};

// Owns the futures of one service: a reference-counted backing per future,
// completion on any thread, completion callbacks, and the last future of
// each of the service's operations (its last results).
//
// Thread-safety: every operation may be called from any thread. One
// recursive mutex guards the backings, the id counter and the last
// results; completion callbacks run with it released, on the completing
// thread (or the registering thread when registered after completion), and
// may call back into the API. Callers that hold mutex() themselves keep it
// held across callbacks.
class ReferenceCountedFutureImpl : public FutureApiInterface {
 public:
  typedef void (*DeleteFn)(void*);

  // `last_result_count` operation indexes, each with an empty last result.
  explicit ReferenceCountedFutureImpl(size_t last_result_count);
  // Detaches every Future and handle still around; backings that something
  // still holds are reported with a warning and destroyed.
  ~ReferenceCountedFutureImpl() override;

  ReferenceCountedFutureImpl(const ReferenceCountedFutureImpl&) = delete;
  ReferenceCountedFutureImpl& operator=(const ReferenceCountedFutureImpl&) =
      delete;

  // FutureApiInterface.
  void AddReference(const FutureHandle& handle) override;
  void RemoveReference(const FutureHandle& handle) override;
  FutureStatus GetFutureStatus(const FutureHandle& handle) const override;
  int GetFutureError(const FutureHandle& handle) const override;
  const char* GetFutureErrorMessage(const FutureHandle& handle) const override;
  const void* GetFutureResult(const FutureHandle& handle) const override;
  CompletionCallbackHandle AddCompletionCallback(
      const FutureHandle& handle, CompletionCallback callback, void* user_data,
      void (*user_data_delete_fn)(void*), bool single_completion) override;
  void RemoveCompletionCallback(
      const FutureHandle& handle,
      CompletionCallbackHandle callback_handle) override;
  CompletionCallbackHandle AddCompletionFunction(
      const FutureHandle& handle,
      std::function<void(const Future<void>&)> callback,
      bool single_completion) override;
  void RegisterFuture(Future<void>* future) override;
  void UnregisterFuture(Future<void>* future) override;
  void RegisterHandle(FutureHandle* handle) override;
  void UnregisterHandle(FutureHandle* handle) override;
  // Waits on a condition that completion and each callback's return
  // signal; must not be called with mutex() held (the wait could not
  // release it).
  bool WaitForCompletion(const FutureHandle& handle,
                         int64_t timeout_ms) override EXCLUDES(mutex_);

  // A pending future whose result is a default-constructed T (none for
  // void). When 0 <= index < last_result_count() it becomes that index's
  // last result.
  template <typename T>
  FutureHandle AllocFuture(int index) {
    if constexpr (std::is_void_v<T>) {
      return AllocFuture(index, nullptr, nullptr);
    } else {
      return AllocFuture(index, new T(), &DeleteData<T>);
    }
  }
  // The untyped form: `data` is owned by the future and freed with
  // `data_delete_fn`.
  FutureHandle AllocFuture(int index, void* data, DeleteFn data_delete_fn);

  // Completes a pending future; a null message is stored as empty. A
  // handle that names no future is ignored.
  void Complete(const FutureHandle& handle, int error,
                const char* error_message = "");
  // The same, copying `result` into the future's T first.
  template <typename T>
  void CompleteWithResult(const FutureHandle& handle, int error,
                          const char* error_message, const T& result) {
    Complete<T>(handle, error, error_message,
                [&result](T* data) { *data = result; });
  }
  // The same, with `populate(T*)` filling the result under the API mutex.
  template <typename T, typename F>
  void Complete(const FutureHandle& handle, int error,
                const char* error_message, const F& populate) {
    CompleteInternal(
        handle, error, error_message,
        [](void* data, const void* context) {
          (*static_cast<const F*>(context))(static_cast<T*>(data));
        },
        &populate);
  }

  // A copy of the last result of `index`; invalid when out of range.
  Future<void> LastResult(int index);
  // Empties the last result of `index` (it then reads as invalid); the
  // future that was there stays valid for its other holders.
  void ClearLastResult(int index);
  // While the last result of `index` is pending, a new future that
  // completes together with it and reads the same result; otherwise the
  // last result itself.
  Future<void> LastResultProxy(int index);

  // True when no future is pending and no completion callback is running.
  bool IsSafeToDelete() const;

  // Attaches service-defined data to a future; it is freed with
  // `delete_context_data_fn` when the future goes (or is replaced).
  void SetContextData(const FutureHandle& handle, void* context_data,
                      DeleteFn delete_context_data_fn);

  size_t last_result_count() const { return last_result_count_; }

  // The API mutex, which services may also use to guard state of their own
  // that futures' callbacks read.
  Mutex& mutex() LOCK_RETURNED(mutex_) { return mutex_; }

  // The id the next allocation tries first (0 means 1), so that tests can
  // reach the end of the id range.
  void SetNextFutureIdForTesting(FutureHandleId next_id);

 private:
  typedef void (*FillFn)(void* data, const void* context);

  template <typename T>
  static void DeleteData(void* data) {
    delete static_cast<T*>(data);
  }

  void CompleteInternal(const FutureHandle& handle, int error,
                        const char* error_message, FillFn fill,
                        const void* context);

  // The helpers below expect mutex_ to be held.
  FutureBacking* FindBacking(FutureHandleId id) const REQUIRES(mutex_);
  // Stores the outcome and marks the backing complete; false (after an
  // assertion) when there is nothing to complete.
  bool CompleteBacking(FutureBacking* backing, int error,
                       const char* error_message, FillFn fill,
                       const void* context) REQUIRES(mutex_);
  // Runs and removes every registered callback of `id`, one by one.
  void RunCallbacks(FutureHandleId id) REQUIRES(mutex_);
  // Runs one callback of `future` (whose id is `id`) with the mutex
  // released, then its user-data deleter.
  void RunCallback(FutureHandleId id, const Future<void>& future,
                   const CompletionCallbackRecord& record) REQUIRES(mutex_);
  // Complete, and no callback left to run or running (or gone).
  bool SettledLocked(FutureHandleId id) const REQUIRES(mutex_);
  // Wakes the waiters of WaitForCompletion to look again.
  void NotifySettled() REQUIRES(mutex_);
  // Drops one reference; the last one destroys the backing.
  void ReleaseReference(FutureHandleId id) REQUIRES(mutex_);
  // Frees everything a backing owns, after it has left the map.
  void DestroyBacking(std::unique_ptr<FutureBacking> backing) REQUIRES(mutex_);
  FutureHandle AllocFutureLocked(int index, void* data, DeleteFn data_delete_fn)
      REQUIRES(mutex_);
  void SetContextDataLocked(const FutureHandle& handle, void* context_data,
                            DeleteFn delete_context_data_fn) REQUIRES(mutex_);

  // Cleanup functions. They run under their registry's mutex, so they
  // must not take the API mutex (which is held while Futures and handles
  // register): DetachFuture only notes the reference for the destructor to
  // drop.
  static void DetachFuture(void* future);
  static void DetachHandle(void* handle);

  mutable Mutex mutex_;
  std::map<FutureHandleId, std::unique_ptr<FutureBacking>> backings_
      GUARDED_BY(mutex_);
  FutureHandleId next_id_ GUARDED_BY(mutex_);
  const size_t last_result_count_;
  std::vector<Future<void>> last_results_ GUARDED_BY(mutex_);
  CleanupRegistry future_cleanup_;
  CleanupRegistry handle_cleanup_;
  // Callbacks may run on several threads at once, so this is a count.
  int running_callbacks_ GUARDED_BY(mutex_);
  // Signalled, while waiters are counted, when a future completes and when
  // one of its callbacks returns.
  CondVar settled_;
  int settle_waiters_ GUARDED_BY(mutex_) = 0;
  // References of Futures detached while the API is being destroyed.
  std::vector<FutureHandleId> detached_futures_;
};

}  // namespace firebase

#endif  // FIREBASE_FUTURES_REFERENCE_COUNTED_FUTURE_IMPL_H_
