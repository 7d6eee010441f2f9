#include "firebase/futures/reference_counted_future_impl.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <utility>

#include "firebase/base/log.h"

namespace firebase {

namespace {

// The context data of a last-result proxy: which group it is a client of.
struct ProxyClient {
  FutureProxyGroup* group;
  FutureHandleId client;
};

// Leaves the group and drops the client's reference on the subject, which
// may destroy the subject and with it the group, so that comes last.
void DeleteProxyClient(void* context) {
  auto* proxy = static_cast<ProxyClient*>(context);
  FutureProxyGroup* group = proxy->group;
  FutureHandle client(proxy->client);
  delete proxy;
  group->RemoveClient(client);
  FutureHandle subject = group->subject();
  group->api()->RemoveReference(subject);
}

// A proxy reads its subject's result, which the subject frees.
void KeepSubjectData(void*) {}

void CallFunction(const Future<void>& future, void* user_data) {
  auto* function =
      static_cast<std::function<void(const Future<void>&)>*>(user_data);
  if (*function) (*function)(future);
}

void DeleteFunction(void* user_data) {
  delete static_cast<std::function<void(const Future<void>&)>*>(user_data);
}

void FreeContextData(void* context_data,
                     void (*context_data_delete_fn)(void*)) {
  if (context_data == nullptr) return;
  // Without a function nothing knows how to free it; it is leaked.
  if (FIREBASE_ASSERT(context_data_delete_fn != nullptr)) {
    context_data_delete_fn(context_data);
  }
}

}  // namespace

ReferenceCountedFutureImpl::ReferenceCountedFutureImpl(size_t last_result_count)
    : mutex_(Mutex::kModeRecursive),
      next_id_(1),
      last_result_count_(last_result_count),
      last_results_(last_result_count),
      running_callbacks_(0) {}

ReferenceCountedFutureImpl::~ReferenceCountedFutureImpl() {
  for (Future<void>& last_result : last_results_) last_result.Release();
  future_cleanup_.CleanupAll();
  {
    MutexLock lock(mutex_);
    for (FutureHandleId id : detached_futures_) ReleaseReference(id);
  }
  handle_cleanup_.CleanupAll();

  MutexLock lock(mutex_);
  std::vector<FutureHandleId> ids;
  for (const auto& entry : backings_) ids.push_back(entry.first);
  for (FutureHandleId id : ids) {
    auto found = backings_.find(id);
    // Destroying one backing may have taken others along (proxy clients).
    if (found == backings_.end()) continue;
    LogWarning(
        "Future with handle %d still exists though its backing API 0x%X is "
        "being deleted. Please call Future::Release() before deleting the "
        "backing API.",
        static_cast<int>(id),
        static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)));
    std::unique_ptr<FutureBacking> backing = std::move(found->second);
    backings_.erase(found);
    DestroyBacking(std::move(backing));
  }
}

// ---- References ----

void ReferenceCountedFutureImpl::AddReference(const FutureHandle& handle) {
  MutexLock lock(mutex_);
  FutureBacking* backing = FindBacking(handle.id());
  // A future that is already gone stays gone: the new holder reads it as
  // invalid.
  if (backing != nullptr) ++backing->reference_count;
}

void ReferenceCountedFutureImpl::RemoveReference(const FutureHandle& handle) {
  MutexLock lock(mutex_);
  ReleaseReference(handle.id());
}

void ReferenceCountedFutureImpl::ReleaseReference(FutureHandleId id) {
  auto found = backings_.find(id);
  if (found == backings_.end()) return;
  FutureBacking* backing = found->second.get();
  // Counting below zero would only hide the imbalance.
  if (!FIREBASE_ASSERT(backing->reference_count > 0)) return;
  if (--backing->reference_count > 0) return;
  std::unique_ptr<FutureBacking> owned = std::move(found->second);
  backings_.erase(found);
  DestroyBacking(std::move(owned));
}

void ReferenceCountedFutureImpl::DestroyBacking(
    std::unique_ptr<FutureBacking> backing) {
  if (backing->single_callback != nullptr) {
    const CompletionCallbackRecord& record = *backing->single_callback;
    if (record.user_data_delete_fn != nullptr) {
      record.user_data_delete_fn(record.user_data);
    }
    backing->single_callback.reset();
  }
  for (const CompletionCallbackRecord& record : backing->additional_callbacks) {
    if (record.user_data_delete_fn != nullptr) {
      record.user_data_delete_fn(record.user_data);
    }
  }
  backing->additional_callbacks.clear();

  if (backing->data != nullptr) {
    // Without a function nothing knows how to free it; it is leaked.
    DeleteFn data_delete_fn = backing->data_delete_fn;
    if (FIREBASE_ASSERT(data_delete_fn != nullptr)) {
      data_delete_fn(backing->data);
    }
    backing->data = nullptr;
  }
  FreeContextData(backing->context_data, backing->context_data_delete_fn);
  backing->context_data = nullptr;

  // Proxies read the subject's result, so they cannot outlive it.
  std::unique_ptr<FutureProxyGroup> group = std::move(backing->proxy_group);
  if (group != nullptr) {
    for (const FutureHandle& client : group->clients()) {
      auto found = backings_.find(client.id());
      if (found == backings_.end()) continue;
      std::unique_ptr<FutureBacking> owned = std::move(found->second);
      backings_.erase(found);
      DestroyBacking(std::move(owned));
    }
  }
}

// ---- Reading ----

FutureBacking* ReferenceCountedFutureImpl::FindBacking(
    FutureHandleId id) const {
  auto found = backings_.find(id);
  return found == backings_.end() ? nullptr : found->second.get();
}

FutureStatus ReferenceCountedFutureImpl::GetFutureStatus(
    const FutureHandle& handle) const {
  MutexLock lock(mutex_);
  FutureBacking* backing = FindBacking(handle.id());
  return backing == nullptr ? kFutureStatusInvalid : backing->status;
}

int ReferenceCountedFutureImpl::GetFutureError(
    const FutureHandle& handle) const {
  MutexLock lock(mutex_);
  FutureBacking* backing = FindBacking(handle.id());
  return backing == nullptr ? -1 : backing->error;
}

const char* ReferenceCountedFutureImpl::GetFutureErrorMessage(
    const FutureHandle& handle) const {
  MutexLock lock(mutex_);
  FutureBacking* backing = FindBacking(handle.id());
  return backing == nullptr ? "Invalid Future" : backing->error_message.c_str();
}

const void* ReferenceCountedFutureImpl::GetFutureResult(
    const FutureHandle& handle) const {
  MutexLock lock(mutex_);
  FutureBacking* backing = FindBacking(handle.id());
  if (backing == nullptr || backing->status != kFutureStatusComplete) {
    return nullptr;
  }
  return backing->data;
}

bool ReferenceCountedFutureImpl::IsSafeToDelete() const {
  MutexLock lock(mutex_);
  if (running_callbacks_ > 0) return false;
  for (const auto& entry : backings_) {
    if (entry.second->status == kFutureStatusPending) return false;
  }
  return true;
}

// ---- Allocation and completion ----

FutureHandle ReferenceCountedFutureImpl::AllocFuture(int index, void* data,
                                                     DeleteFn data_delete_fn) {
  MutexLock lock(mutex_);
  return AllocFutureLocked(index, data, data_delete_fn);
}

FutureHandle ReferenceCountedFutureImpl::AllocFutureLocked(
    int index, void* data, DeleteFn data_delete_fn) {
  auto backing = std::make_unique<FutureBacking>();
  backing->data = data;
  backing->data_delete_fn = data_delete_fn;

  FutureHandleId id;
  // Ids come back round only after 2^64 - 1 allocations; one still in use
  // then is skipped rather than overwritten.
  do {
    id = next_id_;
    next_id_ = id == std::numeric_limits<FutureHandleId>::max() ? 1 : id + 1;
  } while (!backings_.try_emplace(id, std::move(backing)).second);

  FutureHandle handle(id, this);
  if (index >= 0 && static_cast<size_t>(index) < last_results_.size()) {
    last_results_[index] = Future<void>(this, handle);
  }
  return handle;
}

void ReferenceCountedFutureImpl::SetNextFutureIdForTesting(
    FutureHandleId next_id) {
  MutexLock lock(mutex_);
  next_id_ = next_id == 0 ? 1 : next_id;
}

void ReferenceCountedFutureImpl::Complete(const FutureHandle& handle, int error,
                                          const char* error_message) {
  CompleteInternal(handle, error, error_message, nullptr, nullptr);
}

void ReferenceCountedFutureImpl::CompleteInternal(const FutureHandle& handle,
                                                  int error,
                                                  const char* error_message,
                                                  FillFn fill,
                                                  const void* context) {
  MutexLock lock(mutex_);
  FutureBacking* backing = FindBacking(handle.id());
  if (backing == nullptr) return;
  if (backing->status != kFutureStatusPending) {
    // A second completion would overwrite a result that holders may be
    // reading; the first outcome stands.
    LogAssert("GetFutureStatus(handle) == kFutureStatusPending");
    return;
  }
  if (!CompleteBacking(backing, error, error_message, fill, context)) return;

  std::vector<FutureHandle> completed;
  if (backing->proxy_group != nullptr) {
    for (const FutureHandle& client : backing->proxy_group->clients()) {
      // Clients share the subject's data, so there is nothing to fill.
      if (CompleteBacking(FindBacking(client.id()), error, error_message,
                          nullptr, nullptr)) {
        completed.push_back(client);
      }
    }
  }
  for (const FutureHandle& client : completed) RunCallbacks(client.id());
  RunCallbacks(handle.id());
  NotifySettled();
}

bool ReferenceCountedFutureImpl::CompleteBacking(FutureBacking* backing,
                                                 int error,
                                                 const char* error_message,
                                                 FillFn fill,
                                                 const void* context) {
  if (!FIREBASE_ASSERT(backing != nullptr)) return false;
  if (!FIREBASE_ASSERT(backing->status != kFutureStatusComplete)) {
    return false;
  }
  backing->error = error;
  backing->error_message = error_message == nullptr ? "" : error_message;
  if (fill != nullptr && backing->data != nullptr) fill(backing->data, context);
  backing->status = kFutureStatusComplete;
  return true;
}

// ---- Completion callbacks ----

void ReferenceCountedFutureImpl::RunCallbacks(FutureHandleId id) {
  FutureBacking* backing = FindBacking(id);
  if (backing == nullptr || (backing->single_callback == nullptr &&
                             backing->additional_callbacks.empty())) {
    return;
  }
  // Keeps the backing alive while the mutex is released.
  Future<void> future(this, FutureHandle(id));
  for (;;) {
    // Look again each time: with the mutex released the backing may have
    // been destroyed (a proxy whose subject went away).
    backing = FindBacking(id);
    if (backing == nullptr) break;
    CompletionCallbackRecord record;
    if (backing->single_callback != nullptr) {
      record = *backing->single_callback;
      backing->single_callback.reset();
    } else if (!backing->additional_callbacks.empty()) {
      record = backing->additional_callbacks.front();
      backing->additional_callbacks.pop_front();
    } else {
      break;
    }
    RunCallback(id, future, record);
    ReleaseReference(id);  // The one the registration held.
  }
}

void ReferenceCountedFutureImpl::RunCallback(
    FutureHandleId id, const Future<void>& future,
    const CompletionCallbackRecord& record) {
  // `future` holds a reference, so the backing stays while the mutex is
  // released.
  FutureBacking* backing = FindBacking(id);
  if (backing != nullptr) ++backing->running_callbacks;
  ++running_callbacks_;
  mutex_.Release();
  if (record.callback != nullptr) record.callback(future, record.user_data);
  mutex_.Acquire();
  --running_callbacks_;
  if (backing != nullptr) --backing->running_callbacks;
  if (record.user_data_delete_fn != nullptr) {
    record.user_data_delete_fn(record.user_data);
  }
  NotifySettled();
}

bool ReferenceCountedFutureImpl::SettledLocked(FutureHandleId id) const {
  const FutureBacking* backing = FindBacking(id);
  if (backing == nullptr) return true;
  return backing->status != kFutureStatusPending &&
         backing->running_callbacks == 0 &&
         backing->single_callback == nullptr &&
         backing->additional_callbacks.empty();
}

void ReferenceCountedFutureImpl::NotifySettled() {
  if (settle_waiters_ > 0) settled_.SignalAll();
}

bool ReferenceCountedFutureImpl::WaitForCompletion(const FutureHandle& handle,
                                                   int64_t timeout_ms) {
  // A longer limit is cut to a day, so that the deadline cannot overflow.
  const auto deadline =
      std::chrono::steady_clock::now() +
      std::chrono::milliseconds(std::clamp<int64_t>(timeout_ms, 0, 86400000));
  MutexLock lock(mutex_);
  ++settle_waiters_;
  bool settled;
  while (!(settled = SettledLocked(handle.id()))) {
    if (timeout_ms < 0) {
      settled_.Wait(mutex_);
    } else if (!settled_.WaitUntil(mutex_, deadline)) {
      settled = SettledLocked(handle.id());
      break;
    }
  }
  --settle_waiters_;
  return settled;
}

CompletionCallbackHandle ReferenceCountedFutureImpl::AddCompletionCallback(
    const FutureHandle& handle, CompletionCallback callback, void* user_data,
    void (*user_data_delete_fn)(void*), bool single_completion) {
  CompletionCallbackRecord record{callback, user_data, user_data_delete_fn};
  MutexLock lock(mutex_);
  FutureBacking* backing = FindBacking(handle.id());
  if (backing == nullptr) {
    // Ownership of the user data was handed over; nothing will run.
    if (user_data_delete_fn != nullptr) user_data_delete_fn(user_data);
    return CompletionCallbackHandle();
  }
  if (backing->status == kFutureStatusComplete) {
    // Runs only the new callback, here and now. Callbacks registered
    // before completion belong to the completing thread, which is running
    // them, so none of them is replaced.
    Future<void> future(this, FutureHandle(handle.id()));
    RunCallback(handle.id(), future, record);
    return CompletionCallbackHandle();
  }

  // The new registration's reference comes first, so that removing the one
  // it replaces cannot drop the count to zero.
  ++backing->reference_count;
  if (single_completion) {
    std::unique_ptr<CompletionCallbackRecord> replaced =
        std::move(backing->single_callback);
    backing->single_callback =
        std::make_unique<CompletionCallbackRecord>(record);
    if (replaced != nullptr) {
      if (replaced->user_data_delete_fn != nullptr) {
        replaced->user_data_delete_fn(replaced->user_data);
      }
      ReleaseReference(handle.id());
    }
  } else {
    backing->additional_callbacks.push_back(record);
  }
  return CompletionCallbackHandle(callback, user_data, user_data_delete_fn);
}

CompletionCallbackHandle ReferenceCountedFutureImpl::AddCompletionFunction(
    const FutureHandle& handle,
    std::function<void(const Future<void>&)> callback, bool single_completion) {
  auto* function =
      new std::function<void(const Future<void>&)>(std::move(callback));
  return AddCompletionCallback(handle, &CallFunction, function, &DeleteFunction,
                               single_completion);
}

void ReferenceCountedFutureImpl::RemoveCompletionCallback(
    const FutureHandle& handle, CompletionCallbackHandle callback_handle) {
  auto matches = [&callback_handle](const CompletionCallbackRecord& record) {
    return record.callback == callback_handle.callback &&
           record.user_data == callback_handle.user_data &&
           record.user_data_delete_fn == callback_handle.user_data_delete_fn;
  };
  auto remove = [this, &handle](const CompletionCallbackRecord& record) {
    // Called only below, under the lock; the analysis does not follow a
    // lock into a lambda.
    mutex_.AssertHeld();
    if (record.user_data_delete_fn != nullptr) {
      record.user_data_delete_fn(record.user_data);
    }
    ReleaseReference(handle.id());
  };

  MutexLock lock(mutex_);
  FutureBacking* backing = FindBacking(handle.id());
  if (backing == nullptr) return;
  if (backing->single_callback != nullptr &&
      matches(*backing->single_callback)) {
    CompletionCallbackRecord record = *backing->single_callback;
    backing->single_callback.reset();
    remove(record);
    // That may have been the last reference.
    backing = FindBacking(handle.id());
    if (backing == nullptr) return;
  }
  std::list<CompletionCallbackRecord>& list = backing->additional_callbacks;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (matches(*it)) {
      CompletionCallbackRecord record = *it;
      list.erase(it);
      remove(record);
      return;
    }
  }
}

// ---- Last results ----

Future<void> ReferenceCountedFutureImpl::LastResult(int index) {
  MutexLock lock(mutex_);
  if (index < 0 || static_cast<size_t>(index) >= last_results_.size()) {
    return Future<void>();
  }
  return last_results_[index];
}

void ReferenceCountedFutureImpl::ClearLastResult(int index) {
  MutexLock lock(mutex_);
  if (index < 0 || static_cast<size_t>(index) >= last_results_.size()) return;
  last_results_[index] = Future<void>();
}

Future<void> ReferenceCountedFutureImpl::LastResultProxy(int index) {
  MutexLock lock(mutex_);
  if (index < 0 || static_cast<size_t>(index) >= last_results_.size()) {
    return Future<void>();
  }
  const Future<void>& last_result = last_results_[index];
  FutureHandle subject_handle = last_result.GetHandle();
  FutureBacking* subject = FindBacking(subject_handle.id());
  if (subject == nullptr || subject->status != kFutureStatusPending) {
    return last_result;
  }

  if (subject->proxy_group == nullptr) {
    subject->proxy_group =
        std::make_unique<FutureProxyGroup>(this, subject_handle);
  }
  FutureProxyGroup* group = subject->proxy_group.get();
  FutureHandle client = AllocFutureLocked(-1, subject->data, &KeepSubjectData);
  ++subject->reference_count;  // The client's, dropped by DeleteProxyClient.
  group->AddClient(client);
  SetContextDataLocked(client, new ProxyClient{group, client.id()},
                       &DeleteProxyClient);
  return Future<void>(this, client);
}

void ReferenceCountedFutureImpl::SetContextData(
    const FutureHandle& handle, void* context_data,
    DeleteFn delete_context_data_fn) {
  FIREBASE_ASSERT((delete_context_data_fn != nullptr) ||
                  (context_data == nullptr));
  MutexLock lock(mutex_);
  SetContextDataLocked(handle, context_data, delete_context_data_fn);
}

void ReferenceCountedFutureImpl::SetContextDataLocked(
    const FutureHandle& handle, void* context_data,
    DeleteFn delete_context_data_fn) {
  FutureBacking* backing = FindBacking(handle.id());
  if (backing == nullptr) {
    // Ownership was handed over; there is no future to keep it.
    FreeContextData(context_data, delete_context_data_fn);
    return;
  }
  void* replaced = backing->context_data;
  DeleteFn replaced_delete_fn = backing->context_data_delete_fn;
  backing->context_data = context_data;
  backing->context_data_delete_fn = delete_context_data_fn;
  // Last: freeing may release other futures, even this one.
  FreeContextData(replaced, replaced_delete_fn);
}

// ---- Registries ----

void ReferenceCountedFutureImpl::DetachFuture(void* object) {
  auto* future = static_cast<Future<void>*>(object);
  FutureApiInterface* api;
  FutureHandleId id;
  {
    MutexLock lock(future->mutex_);
    api = future->api_;
    id = future->handle_.id();
    future->api_ = nullptr;
    future->handle_ = FutureHandle();
  }
  // Only the destructor runs this registry, and every Future in it names
  // this API (or none, if it is being released right now).
  if (api != nullptr) {
    static_cast<ReferenceCountedFutureImpl*>(api)->detached_futures_.push_back(
        id);
  }
}

void ReferenceCountedFutureImpl::DetachHandle(void* handle) {
  // The handle keeps its id and reads as invalid; its reference is
  // accounted for by the warning about its backing.
  static_cast<FutureHandle*>(handle)->api_ = nullptr;
}

void ReferenceCountedFutureImpl::RegisterFuture(Future<void>* future) {
  future_cleanup_.RegisterObject(future, &DetachFuture);
}

void ReferenceCountedFutureImpl::UnregisterFuture(Future<void>* future) {
  future_cleanup_.UnregisterObject(future);
}

void ReferenceCountedFutureImpl::RegisterHandle(FutureHandle* handle) {
  handle_cleanup_.RegisterObject(handle, &DetachHandle);
}

void ReferenceCountedFutureImpl::UnregisterHandle(FutureHandle* handle) {
  handle_cleanup_.UnregisterObject(handle);
}

}  // namespace firebase
