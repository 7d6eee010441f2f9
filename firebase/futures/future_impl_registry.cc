#include "firebase/futures/future_impl_registry.h"

namespace firebase {

FutureImplRegistry* FutureImplRegistry::GetInstance() {
  // Never destroyed: worker threads may still use it while main returns.
  static NoDestructor<FutureImplRegistry> instance;
  return instance.get();
}

ReferenceCountedFutureImpl* FutureImplRegistry::GetOrCreateFutureImpl(
    const void* owner, size_t last_result_count) {
  FutureImplRegistry* registry = GetInstance();
  MutexLock lock(registry->mutex_);
  std::unique_ptr<ReferenceCountedFutureImpl>& impl = registry->impls_[owner];
  if (impl == nullptr) {
    impl = std::make_unique<ReferenceCountedFutureImpl>(last_result_count);
  }
  return impl.get();
}

void FutureImplRegistry::DeleteFutureImpl(const void* owner) {
  FutureImplRegistry* registry = GetInstance();
  std::unique_ptr<ReferenceCountedFutureImpl> impl;
  {
    MutexLock lock(registry->mutex_);
    auto found = registry->impls_.find(owner);
    if (found == registry->impls_.end()) return;
    impl = std::move(found->second);
    registry->impls_.erase(found);
  }
  // Destroyed outside the lock: it may run callbacks' deleters, which may
  // come back here.
}

}  // namespace firebase
