#ifndef FIREBASE_FUTURES_FUTURE_IMPL_REGISTRY_H_
#define FIREBASE_FUTURES_FUTURE_IMPL_REGISTRY_H_

#include <cstddef>
#include <map>
#include <memory>

#include "firebase/base/mutex.h"
#include "firebase/base/no_destructor.h"
#include "firebase/futures/reference_counted_future_impl.h"

namespace firebase {

// Process-wide future APIs kept under an owner's address, for services
// whose futures outlive any one object (the persisted-user store, say).
// The registry is one process-wide instance that is never destroyed; its
// operations are static, and GetInstance() names it for callers that would
// rather hold it.
//
// Thread-safety: every operation may be called from any thread; the map
// has its own mutex, which is not held while an API is destroyed.
class FutureImplRegistry {
 public:
  static FutureImplRegistry* GetInstance();

  // The API kept under `owner`, created with `last_result_count` last
  // results if there is none yet.
  static ReferenceCountedFutureImpl* GetOrCreateFutureImpl(
      const void* owner, size_t last_result_count);
  // Erases and destroys the API kept under `owner`, if there is one.
  static void DeleteFutureImpl(const void* owner);

 private:
  friend class NoDestructor<FutureImplRegistry>;

  FutureImplRegistry() = default;
  ~FutureImplRegistry() = default;

  Mutex mutex_;
  std::map<const void*, std::unique_ptr<ReferenceCountedFutureImpl>> impls_;
};

}  // namespace firebase

#endif  // FIREBASE_FUTURES_FUTURE_IMPL_REGISTRY_H_
