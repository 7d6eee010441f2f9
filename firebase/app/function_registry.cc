/*
 * Maps 32-bit ids to plain function pointers under a non-recursive mutex that guards the map only.
 * CallFunction copies the pointer under the lock and calls it after the lock is released, so a
 * called function may register or unregister ids without deadlocking.
 */
#include "firebase/app/function_registry.h"

namespace firebase {

FunctionRegistry::FunctionRegistry() : mutex_(Mutex::kModeNonRecursive) {}

FunctionRegistry::~FunctionRegistry() = default;

bool FunctionRegistry::RegisterFunction(uint32_t id, Function function) {
  MutexLock lock(mutex_);
  // emplace inserts nothing for an id that is already taken, and its second member then reports
  // false.
  return functions_.emplace(id, function).second;
}

bool FunctionRegistry::UnregisterFunction(uint32_t id) {
  MutexLock lock(mutex_);
  return functions_.erase(id) != 0;
}

bool FunctionRegistry::CallFunction(uint32_t id, App* app, void* args,
                                    void* out) const {
  Function function = nullptr;
  {
    MutexLock lock(mutex_);
    auto found = functions_.find(id);
    if (found == functions_.end()) return false;
    function = found->second;
  }
  // A null pointer registered under an id is answered with false instead of being called.
  return function != nullptr && function(app, args, out);
}

}  // namespace firebase
