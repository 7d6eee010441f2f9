/*
 * Keeps a process-wide reference count and a queue of std::function callbacks behind one mutex.
 * Initialize and Terminate raise and lower the count, and the queue exists only while the count is
 * above zero, so AddCallback fails outside that window. DispatchCallbacks takes the whole queue
 * under the lock and runs its entries on the calling thread.
 */
#include "firebase/scheduler/callback_module.h"

#include <deque>
#include <memory>
#include <utility>

#include "firebase/base/log.h"
#include "firebase/base/mutex.h"
#include "firebase/base/no_destructor.h"

namespace firebase {
namespace callback {

namespace {

struct Module {
  Mutex mutex{Mutex::kModeRecursive};
  int count = 0;
  std::unique_ptr<std::deque<std::function<void()>>> queue;
};

Module& TheModule() {
  static NoDestructor<Module> module;
  return *module;
}

}  // namespace

void Initialize() {
  Module& module = TheModule();
  MutexLock lock(module.mutex);
  if (module.count == 0) {
    module.queue = std::make_unique<std::deque<std::function<void()>>>();
  }
  ++module.count;
}

void Terminate(bool flush) {
  Module& module = TheModule();
  MutexLock lock(module.mutex);
  if (module.count == 0) {
    LogWarning("Callback module already shut down");
    return;
  }
  if (flush && module.queue) {
    // Each discarded entry lowers the count as well, which can take it below zero: with a count of
    // 1 and two queued entries, 1 - 2 - 1 gives -2, which is logged and set back to 0 below.
    module.count -= static_cast<int>(module.queue->size());
    module.queue->clear();
  }
  --module.count;
  if (module.count < 0) {
    LogDebug("WARNING: Callback module ref count = %d", module.count);
    module.count = 0;
  }
  if (module.count == 0 && module.queue) {
    if (!module.queue->empty()) {
      LogWarning("Callback dispatcher shut down with %d pending callbacks",
                 static_cast<int>(module.queue->size()));
    }
    module.queue.reset();
  }
}

bool AddCallback(std::function<void()> callback) {
  Module& module = TheModule();
  MutexLock lock(module.mutex);
  if (!module.queue) return false;
  module.queue->push_back(std::move(callback));
  return true;
}

void DispatchCallbacks() {
  Module& module = TheModule();
  std::deque<std::function<void()>> ready;
  {
    MutexLock lock(module.mutex);
    // Swapping leaves the module's queue empty but still present, so callbacks added while this
    // batch runs wait for the next dispatch.
    if (module.queue) ready.swap(*module.queue);
  }
  // Outside the lock: a callback may queue further callbacks.
  for (auto& callback : ready) {
    if (callback) callback();
  }
}

int ReferenceCount() {
  Module& module = TheModule();
  MutexLock lock(module.mutex);
  return module.count;
}

int PendingCallbackCount() {
  Module& module = TheModule();
  MutexLock lock(module.mutex);
  return module.queue ? static_cast<int>(module.queue->size()) : 0;
}

}  // namespace callback
}  // namespace firebase
