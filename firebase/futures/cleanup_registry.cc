#include "firebase/futures/cleanup_registry.h"

#include <algorithm>
#include <functional>
#include <map>

#include "firebase/base/no_destructor.h"

namespace firebase {

namespace {

struct OwnerMap {
  Mutex mutex{Mutex::kModeRecursive};
  std::map<void*, CleanupRegistry*> registries;
};

OwnerMap& Owners() {
  static NoDestructor<OwnerMap> owners;
  return *owners;
}

}  // namespace

CleanupRegistry::CleanupRegistry()
    : mutex_(Mutex::kModeRecursive), cleaned_up_(false) {}

CleanupRegistry::~CleanupRegistry() {
  std::vector<void*> owners;
  {
    MutexLock lock(mutex_);
    owners = owners_;
  }
  for (void* owner : owners) UnregisterOwner(owner);
  CleanupAll();
}

std::vector<CleanupRegistry::Entry>::iterator CleanupRegistry::Find(
    void* object) {
  return std::lower_bound(objects_.begin(), objects_.end(), object,
                          [](const Entry& entry, void* key) {
                            return std::less<void*>()(entry.first, key);
                          });
}

void CleanupRegistry::RegisterObject(void* object, CleanupFunction function) {
  MutexLock lock(mutex_);
  auto at = Find(object);
  if (at != objects_.end() && at->first == object) {
    at->second = function;
  } else {
    objects_.insert(at, Entry(object, function));
  }
}

void CleanupRegistry::UnregisterObject(void* object) {
  MutexLock lock(mutex_);
  auto at = Find(object);
  if (at != objects_.end() && at->first == object) objects_.erase(at);
}

void CleanupRegistry::CleanupAll() {
  MutexLock lock(mutex_);
  if (cleaned_up_) return;
  while (!objects_.empty()) {
    auto [object, function] = objects_.front();
    // The function normally unregisters the object itself; erase whatever
    // is left so that the loop always ends.
    if (function != nullptr) function(object);
    UnregisterObject(object);
  }
  cleaned_up_ = true;
}

bool CleanupRegistry::cleaned_up() const {
  MutexLock lock(mutex_);
  return cleaned_up_;
}

// The owner map's mutex and a registry's mutex are never held together:
// cleanup functions run under the registry's mutex and may look owners up.
// A key taken over by another registry stays in the old registry's list,
// which is harmless, since unregistering checks whom the key names.
void CleanupRegistry::RegisterOwner(void* owner) {
  {
    OwnerMap& owners = Owners();
    MutexLock lock(owners.mutex);
    owners.registries[owner] = this;
  }
  MutexLock lock(mutex_);
  if (std::find(owners_.begin(), owners_.end(), owner) == owners_.end()) {
    owners_.push_back(owner);
  }
}

void CleanupRegistry::UnregisterOwner(void* owner) {
  {
    OwnerMap& owners = Owners();
    MutexLock lock(owners.mutex);
    auto existing = owners.registries.find(owner);
    if (existing != owners.registries.end() && existing->second == this) {
      owners.registries.erase(existing);
    }
  }
  MutexLock lock(mutex_);
  owners_.erase(std::remove(owners_.begin(), owners_.end(), owner),
                owners_.end());
}

CleanupRegistry* CleanupRegistry::FindByOwner(void* owner) {
  OwnerMap& owners = Owners();
  MutexLock lock(owners.mutex);
  auto found = owners.registries.find(owner);
  return found == owners.registries.end() ? nullptr : found->second;
}

}  // namespace firebase
