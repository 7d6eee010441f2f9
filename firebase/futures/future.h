#ifndef FIREBASE_FUTURES_FUTURE_H_
#define FIREBASE_FUTURES_FUTURE_H_

#include <cstdint>
#include <functional>

#include "firebase/base/mutex.h"

namespace firebase {

enum FutureStatus : int32_t {
  kFutureStatusComplete = 0,
  kFutureStatusPending = 1,
  // The handle names no live future.
  kFutureStatusInvalid = 2,
};

// 0 is never issued: it means that there is no future.
typedef uint64_t FutureHandleId;

class FutureApiInterface;
class ReferenceCountedFutureImpl;

// Future<void> is the untyped base of every Future<T>.
template <typename T>
class Future;

// Names one future of one API. A handle that has an API holds one reference
// on its future: copies add one, destruction and assignment over it drop
// one, moves transfer it. The API keeps a registry of such handles and sets
// their API pointer to null when it is destroyed, so a handle never
// dangles; it then reads as invalid and its destruction does nothing.
//
// Thread-safety: a handle is a value; distinct handles may be used on
// distinct threads, one handle is not guarded against concurrent changes.
class FutureHandle {
 public:
  constexpr FutureHandle() : id_(0), api_(nullptr) {}
  // A handle without an API: it names the future but holds no reference.
  explicit constexpr FutureHandle(FutureHandleId id) : id_(id), api_(nullptr) {}
  // Adds a reference on `id` and registers with `api` (when not null).
  FutureHandle(FutureHandleId id, FutureApiInterface* api);
  ~FutureHandle();

  FutureHandle(const FutureHandle& other);
  FutureHandle(FutureHandle&& other) noexcept;
  FutureHandle& operator=(const FutureHandle& other);
  FutureHandle& operator=(FutureHandle&& other) noexcept;

  FutureHandleId id() const { return id_; }
  FutureApiInterface* api() const { return api_; }
  bool is_valid() const { return id_ != 0; }

  // Drops this handle's reference and forgets the API; the id remains.
  void Detach();

 private:
  friend class ReferenceCountedFutureImpl;

  // Takes the reference described by id_ and api_ (when there is an API).
  void Attach();

  FutureHandleId id_;
  FutureApiInterface* api_;
};

// Handles name the same future when their ids are equal.
inline bool operator==(const FutureHandle& a, const FutureHandle& b) {
  return a.id() == b.id();
}
inline bool operator!=(const FutureHandle& a, const FutureHandle& b) {
  return !(a == b);
}

inline constinit const FutureHandle kInvalidFutureHandle;

// Runs when a future completes. The future is passed as its untyped base.
typedef void (*CompletionCallback)(const Future<void>& future, void* user_data);

// Identifies one registered completion callback; all three members null
// means that nothing is registered.
struct CompletionCallbackHandle {
  CompletionCallbackHandle() = default;
  CompletionCallbackHandle(CompletionCallback callback, void* user_data,
                           void (*user_data_delete_fn)(void*))
      : callback(callback),
        user_data(user_data),
        user_data_delete_fn(user_data_delete_fn) {}

  bool is_valid() const {
    return callback != nullptr || user_data != nullptr ||
           user_data_delete_fn != nullptr;
  }

  CompletionCallback callback = nullptr;
  void* user_data = nullptr;
  void (*user_data_delete_fn)(void*) = nullptr;
};

inline bool operator==(const CompletionCallbackHandle& a,
                       const CompletionCallbackHandle& b) {
  return a.callback == b.callback && a.user_data == b.user_data &&
         a.user_data_delete_fn == b.user_data_delete_fn;
}

// What a Future and a FutureHandle need from the service that owns their
// backings. ReferenceCountedFutureImpl is the implementation.
class FutureApiInterface {
 public:
  virtual ~FutureApiInterface();

  virtual void AddReference(const FutureHandle& handle) = 0;
  virtual void RemoveReference(const FutureHandle& handle) = 0;
  virtual FutureStatus GetFutureStatus(const FutureHandle& handle) const = 0;
  virtual int GetFutureError(const FutureHandle& handle) const = 0;
  virtual const char* GetFutureErrorMessage(
      const FutureHandle& handle) const = 0;
  virtual const void* GetFutureResult(const FutureHandle& handle) const = 0;
  virtual CompletionCallbackHandle AddCompletionCallback(
      const FutureHandle& handle, CompletionCallback callback, void* user_data,
      void (*user_data_delete_fn)(void*), bool single_completion) = 0;
  virtual void RemoveCompletionCallback(
      const FutureHandle& handle, CompletionCallbackHandle callback_handle) = 0;
  virtual CompletionCallbackHandle AddCompletionFunction(
      const FutureHandle& handle,
      std::function<void(const Future<void>&)> callback,
      bool single_completion) = 0;
  virtual void RegisterFuture(Future<void>* future) = 0;
  virtual void UnregisterFuture(Future<void>* future) = 0;
  // Blocks until the future is complete and none of its completion
  // callbacks is still to run or running, for at most `timeout_ms`
  // (negative: without limit). True when so by then, or when the future is
  // gone. See WaitForCompletion (future_wait.h).
  virtual bool WaitForCompletion(const FutureHandle& handle,
                                 int64_t timeout_ms) = 0;

  // Handles that hold a reference enter themselves here so that the API
  // can detach them when it goes away. An API that outlives its handles
  // need not keep track of them.
  virtual void RegisterHandle(FutureHandle* /*handle*/) {}
  virtual void UnregisterHandle(FutureHandle* /*handle*/) {}
};

// The result of an asynchronous operation, untyped. Every Future<T> is one
// of these; the typed layer only reinterprets the result.
//
// A Future with an API holds one reference on its backing. A detached
// Future (default-constructed, released, or left behind by a destroyed API)
// reads as invalid: status kFutureStatusInvalid, error -1, null message and
// result.
//
// Thread-safety: one Future object may be used from several threads; its
// own non-recursive mutex guards its API pointer and handle and is never
// held while calling the API, because completion callbacks may run at once
// on the calling thread and touch the same Future.
template <>
class Future<void> {
 public:
  typedef void ResultType;
  typedef void (*TypedCompletionCallback)(const Future<void>& future,
                                          void* user_data);

  Future();
  Future(FutureApiInterface* api, const FutureHandle& handle);
  ~Future();

  Future(const Future& other);
  Future(Future&& other) noexcept;
  Future& operator=(const Future& other);
  Future& operator=(Future&& other) noexcept;

  // Drops the reference and detaches.
  void Release();

  FutureStatus status() const;
  int error() const;
  // Null when detached.
  const char* error_message() const;
  // Null when detached or not complete.
  const void* result() const;
  const void* result_void() const { return result(); }

  // Sets the single completion callback; a later call replaces an earlier
  // one that has not run. If the future is complete, the callback runs at
  // once on this thread.
  void OnCompletion(CompletionCallback callback, void* user_data) const;
  void OnCompletion(std::function<void(const Future<void>&)> callback) const;

  // Adds a callback beside the single one, run after it in order of
  // addition. The returned handle removes it again (empty when the future
  // had already completed and the callback ran, or when detached).
  CompletionCallbackHandle AddOnCompletion(CompletionCallback callback,
                                           void* user_data) const;
  CompletionCallbackHandle AddOnCompletion(
      std::function<void(const Future<void>&)> callback) const;
  void RemoveOnCompletion(const CompletionCallbackHandle& handle) const;

  // The handle without an API (it holds no reference of its own).
  FutureHandle GetHandle() const;

 private:
  friend class ReferenceCountedFutureImpl;
  friend bool WaitForCompletion(const Future<void>& future, int64_t timeout_ms);

  struct Target {
    FutureApiInterface* api;
    FutureHandle handle;
  };
  // The API pointer and handle, read under the mutex.
  Target Snapshot() const;
  // Releases and then takes over `api` and `handle_id` (reference already
  // added by the caller).
  void Adopt(FutureApiInterface* api, FutureHandleId handle_id);

  mutable Mutex mutex_;
  FutureApiInterface* api_;
  // Stored without an API so that it does not count a second reference.
  FutureHandle handle_;
};

// A Future whose result is a T. It adds no state to Future<void>.
template <typename T>
class Future : public Future<void> {
 public:
  typedef T ResultType;
  typedef void (*TypedCompletionCallback)(const Future<T>& future,
                                          void* user_data);

  Future() = default;
  Future(FutureApiInterface* api, const FutureHandle& handle)
      : Future<void>(api, handle) {}
  // The caller vouches that `untyped` carries a T, as the last results of
  // an API do for the operations that allocate them.
  explicit Future(const Future<void>& untyped) : Future<void>(untyped) {}

  // Null when detached or not complete.
  const T* result() const {
    return static_cast<const T*>(Future<void>::result());
  }

  void OnCompletion(std::function<void(const Future<T>&)> callback) const {
    Future<void>::OnCompletion(Untyped(std::move(callback)));
  }
  void OnCompletion(TypedCompletionCallback callback, void* user_data) const {
    Future<void>::OnCompletion(Untyped(callback, user_data));
  }
  void OnCompletion(CompletionCallback callback, void* user_data) const {
    Future<void>::OnCompletion(callback, user_data);
  }

  CompletionCallbackHandle AddOnCompletion(
      std::function<void(const Future<T>&)> callback) const {
    return Future<void>::AddOnCompletion(Untyped(std::move(callback)));
  }
  CompletionCallbackHandle AddOnCompletion(TypedCompletionCallback callback,
                                           void* user_data) const {
    return Future<void>::AddOnCompletion(Untyped(callback, user_data));
  }
  CompletionCallbackHandle AddOnCompletion(CompletionCallback callback,
                                           void* user_data) const {
    return Future<void>::AddOnCompletion(callback, user_data);
  }

 private:
  // Callbacks receive the untyped future; a typed copy (one more
  // reference) is what the typed callback sees.
  static std::function<void(const Future<void>&)> Untyped(
      std::function<void(const Future<T>&)> callback) {
    return [callback = std::move(callback)](const Future<void>& future) {
      if (callback) callback(Future<T>(future));
    };
  }
  static std::function<void(const Future<void>&)> Untyped(
      TypedCompletionCallback callback, void* user_data) {
    return [callback, user_data](const Future<void>& future) {
      if (callback != nullptr) callback(Future<T>(future), user_data);
    };
  }
};

}  // namespace firebase

#endif  // FIREBASE_FUTURES_FUTURE_H_
