#include <pthread.h>

#include "firebase/base/thread_owned.h"

namespace firebase {
namespace internal {

// pthread_key_t values start at 0, so "none" is one past any of them.
const uintptr_t kNoThreadKey = UINTPTR_MAX;

uintptr_t MakeThreadKey(void (*deleter)(void*)) {
  pthread_key_t key;
  if (pthread_key_create(&key, deleter) != 0) return kNoThreadKey;
  return static_cast<uintptr_t>(key);
}

void* GetThreadValue(uintptr_t key) {
  if (key == kNoThreadKey) return nullptr;
  return pthread_getspecific(static_cast<pthread_key_t>(key));
}

bool SetThreadValue(uintptr_t key, void* value) {
  if (key == kNoThreadKey) return false;
  return pthread_setspecific(static_cast<pthread_key_t>(key), value) == 0;
}

}  // namespace internal
}  // namespace firebase
