/*
 * Counts and tracks users of a future's backing through FutureApiInterface. A FutureHandle with an
 * api holds one reference plus one registration under its own address. Copying adds both, moving
 * keeps the reference and re-registers at the new address, and Detach undoes both. Future<void>
 * keeps api_ and handle_ under its mutex; Snapshot copies them out, and each query then calls the
 * api without the lock. A Future's reference is taken before Adopt (or handed over by a move) and
 * dropped by Release.
 */
#include "firebase/futures/future.h"

#include <utility>

namespace firebase {

// ---- FutureHandle ----

FutureHandle::FutureHandle(FutureHandleId id, FutureApiInterface* api)
    : id_(id), api_(api) {
  // Takes a reference, then registers this address. A handle built with a null api does neither.
  Attach();
}

FutureHandle::~FutureHandle() { Detach(); }

FutureHandle::FutureHandle(const FutureHandle& other)
    : id_(other.id_), api_(other.api_) {
  Attach();
}

// The reference count stays unchanged. This address is registered before other's is withdrawn, so
// one of the two is always registered. Clearing other.api_ makes other's later Detach do nothing.
FutureHandle::FutureHandle(FutureHandle&& other) noexcept
    : id_(other.id_), api_(other.api_) {
  if (api_ != nullptr) {
    // The reference moves with the handle; only the registration, which is
    // by address, changes.
    api_->RegisterHandle(this);
    api_->UnregisterHandle(&other);
    other.api_ = nullptr;
  }
}

FutureHandle& FutureHandle::operator=(const FutureHandle& other) {
  if (this != &other) {
    // The self-check keeps this from detaching from itself. After it, the old backing loses its
    // reference and the new one gains one in Attach.
    Detach();
    id_ = other.id_;
    api_ = other.api_;
    Attach();
  }
  return *this;
}

// The old reference is dropped, and other's reference is taken over without a count change.
FutureHandle& FutureHandle::operator=(FutureHandle&& other) noexcept {
  if (this != &other) {
    Detach();
    id_ = other.id_;
    api_ = other.api_;
    if (api_ != nullptr) {
      api_->RegisterHandle(this);
      api_->UnregisterHandle(&other);
      other.api_ = nullptr;
    }
  }
  return *this;
}

void FutureHandle::Attach() {
  if (api_ == nullptr) return;
  api_->AddReference(*this);
  api_->RegisterHandle(this);
}

// api_ is cleared first, so a later Detach of this handle returns at once. Unregistering comes
// before dropping the reference, the reverse of Attach.
void FutureHandle::Detach() {
  FutureApiInterface* api = api_;
  if (api == nullptr) return;
  api_ = nullptr;
  api->UnregisterHandle(this);
  api->RemoveReference(*this);
}

// ---- FutureApiInterface ----

FutureApiInterface::~FutureApiInterface() = default;

// ---- Future<void> ----

Future<void>::Future() : mutex_(Mutex::kModeNonRecursive), api_(nullptr) {}

// Takes this Future's own reference for handle, which Adopt then stores without adding another. A
// null api leaves the Future invalid.
Future<void>::Future(FutureApiInterface* api, const FutureHandle& handle)
    : Future() {
  if (api == nullptr) return;
  api->AddReference(handle);
  Adopt(api, handle.id());
}

Future<void>::~Future() { Release(); }

// Delegates to Future() so that mutex_ and api_ are set before the assignment reads them.
Future<void>::Future(const Future& other) : Future() { *this = other; }

Future<void>::Future(Future&& other) noexcept : Future() {
  *this = std::move(other);
}

Future<void>& Future<void>::operator=(const Future& other) {
  if (this == &other) return *this;
  // The copy is made under other's lock alone, so this Future's mutex and other's are never held
  // together.
  auto [api, handle] = other.Snapshot();
  // The reference is taken before this Future lets go of its own, so that
  // assigning a Future over one of the same backing never drops it to 0.
  if (api != nullptr) api->AddReference(handle);
  Adopt(api, handle.id());
  return *this;
}

// other is emptied under its own lock and its registration withdrawn; its reference passes to this
// Future uncounted. Adopt then releases whatever this Future held before.
Future<void>& Future<void>::operator=(Future&& other) noexcept {
  if (this == &other) return *this;
  FutureApiInterface* api;
  FutureHandleId id;
  {
    MutexLock lock(other.mutex_);
    api = other.api_;
    id = other.handle_.id();
    other.api_ = nullptr;
    other.handle_ = FutureHandle();
  }
  if (api != nullptr) api->UnregisterFuture(&other);
  Adopt(api, id);
  return *this;
}

// The caller must already hold the reference for handle_id. This Future registers after its lock
// is released.
void Future<void>::Adopt(FutureApiInterface* api, FutureHandleId handle_id) {
  Release();
  if (api == nullptr) return;
  {
    MutexLock lock(mutex_);
    api_ = api;
    handle_ = FutureHandle(handle_id);
  }
  api->RegisterFuture(this);
}

// Fields are emptied under the lock and the api is called afterwards. A Future that held nothing
// returns without calling the api.
void Future<void>::Release() {
  FutureApiInterface* api;
  FutureHandle handle;
  {
    MutexLock lock(mutex_);
    api = api_;
    handle = handle_;
    api_ = nullptr;
    handle_ = FutureHandle();
  }
  if (api == nullptr) return;
  api->UnregisterFuture(this);
  api->RemoveReference(handle);
}

Future<void>::Target Future<void>::Snapshot() const {
  MutexLock lock(mutex_);
  return Target{api_, handle_};
}

FutureStatus Future<void>::status() const {
  auto [api, handle] = Snapshot();
  // An empty Future reports kFutureStatusInvalid. error gives -1 and the pointer getters give
  // null.
  return api == nullptr ? kFutureStatusInvalid : api->GetFutureStatus(handle);
}

int Future<void>::error() const {
  auto [api, handle] = Snapshot();
  return api == nullptr ? -1 : api->GetFutureError(handle);
}

const char* Future<void>::error_message() const {
  auto [api, handle] = Snapshot();
  return api == nullptr ? nullptr : api->GetFutureErrorMessage(handle);
}

const void* Future<void>::result() const {
  auto [api, handle] = Snapshot();
  return api == nullptr ? nullptr : api->GetFutureResult(handle);
}

void Future<void>::OnCompletion(CompletionCallback callback,
                                void* user_data) const {
  auto [api, handle] = Snapshot();
  if (api == nullptr) return;
  // OnCompletion passes single_completion true; AddOnCompletion passes false and returns the api's
  // callback handle.
  api->AddCompletionCallback(handle, callback, user_data, nullptr,
                             /*single_completion=*/true);
}

void Future<void>::OnCompletion(
    std::function<void(const Future<void>&)> callback) const {
  auto [api, handle] = Snapshot();
  if (api == nullptr) return;
  api->AddCompletionFunction(handle, std::move(callback),
                             /*single_completion=*/true);
}

CompletionCallbackHandle Future<void>::AddOnCompletion(
    CompletionCallback callback, void* user_data) const {
  auto [api, handle] = Snapshot();
  // An empty Future returns a default CompletionCallbackHandle.
  if (api == nullptr) return CompletionCallbackHandle();
  return api->AddCompletionCallback(handle, callback, user_data, nullptr,
                                    /*single_completion=*/false);
}

CompletionCallbackHandle Future<void>::AddOnCompletion(
    std::function<void(const Future<void>&)> callback) const {
  auto [api, handle] = Snapshot();
  if (api == nullptr) return CompletionCallbackHandle();
  return api->AddCompletionFunction(handle, std::move(callback),
                                    /*single_completion=*/false);
}

void Future<void>::RemoveOnCompletion(
    const CompletionCallbackHandle& callback_handle) const {
  auto [api, handle] = Snapshot();
  // Does nothing on an empty Future.
  if (api != nullptr) api->RemoveCompletionCallback(handle, callback_handle);
}

FutureHandle Future<void>::GetHandle() const {
  auto [api, handle] = Snapshot();
  // Returns a copy of the held handle; the api is not used.
  return handle;
}

}  // namespace firebase
