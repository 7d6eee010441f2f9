#ifndef FIREBASE_FUTURES_CLEANUP_REGISTRY_H_
#define FIREBASE_FUTURES_CLEANUP_REGISTRY_H_

#include <utility>
#include <vector>

#include "firebase/base/mutex.h"
#include "firebase/base/thread_annotations.h"

namespace firebase {

// Objects that must be cleaned up when their owner goes away. Each object
// is registered with a function that cleans it up; CleanupAll runs them,
// first address first. A registry may be published under owner keys so that
// code holding only the owner (an App, say) can find it with FindByOwner.
//
// Thread-safety: every operation takes the registry's recursive mutex, and
// cleanup functions run under it (so they may unregister themselves). The
// owner lookup has a process-wide mutex of its own.
class CleanupRegistry {
 public:
  typedef void (*CleanupFunction)(void* object);

  CleanupRegistry();
  // Unpublishes every owner key, then runs CleanupAll (nothing if it ran).
  ~CleanupRegistry();

  CleanupRegistry(const CleanupRegistry&) = delete;
  CleanupRegistry& operator=(const CleanupRegistry&) = delete;

  // Registering an object that is present replaces its function.
  void RegisterObject(void* object, CleanupFunction function);
  void UnregisterObject(void* object);
  // Runs once; a later call does nothing.
  void CleanupAll();
  bool cleaned_up() const;

  // Publishes this registry under `owner`, replacing any registry that was
  // published under the same key.
  void RegisterOwner(void* owner);
  // Withdraws the key if it still names this registry.
  void UnregisterOwner(void* owner);
  // The registry published under `owner`, or null.
  static CleanupRegistry* FindByOwner(void* owner);

 private:
  typedef std::pair<void*, CleanupFunction> Entry;

  // The entry of `object`, or where it would go.
  std::vector<Entry>::iterator Find(void* object) REQUIRES(mutex_);

  mutable Mutex mutex_;
  // Ordered by address. A sorted vector rather than a tree: every future
  // and future handle registers and unregisters here, a few times per
  // operation, and a vector needs no allocation for it once it has grown.
  std::vector<Entry> objects_ GUARDED_BY(mutex_);
  bool cleaned_up_ GUARDED_BY(mutex_);
  std::vector<void*> owners_ GUARDED_BY(mutex_);
};

}  // namespace firebase

#endif  // FIREBASE_FUTURES_CLEANUP_REGISTRY_H_
