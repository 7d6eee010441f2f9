#include <pthread.h>

#include "firebase/base/log.h"
#include "firebase/base/mutex.h"

namespace firebase {

namespace {

// The text of the failed Win32 wait condition, kept for every platform so
// that logs read the same everywhere.
constexpr char kWaitFailed[] = "ret == ((((DWORD )0x00000000L) ) + 0 )";

}  // namespace

Mutex::Mutex(Mode mode) : mode_(mode) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, mode == kModeRecursive
                                       ? PTHREAD_MUTEX_RECURSIVE
                                       : PTHREAD_MUTEX_NORMAL);
  pthread_mutex_init(&mutex_, &attr);
  pthread_mutexattr_destroy(&attr);
}

Mutex::~Mutex() { pthread_mutex_destroy(&mutex_); }

void Mutex::Acquire() {
  if (pthread_mutex_lock(&mutex_) != 0) LogAssert("%s", kWaitFailed);
}

void Mutex::Release() { pthread_mutex_unlock(&mutex_); }

}  // namespace firebase
