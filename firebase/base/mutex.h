#ifndef FIREBASE_BASE_MUTEX_H_
#define FIREBASE_BASE_MUTEX_H_

#if defined(_WIN32)
// HANDLE without windows.h in every includer.
#else
#include <pthread.h>
#endif

#include "firebase/base/thread_annotations.h"

namespace firebase {

// The lock of the foundation. Recursive mode may be re-acquired by the
// thread that holds it; non-recursive mode may not. Acquire waits without a
// time limit; a failed wait is reported through LogAssert.
//
// It is a capability for the thread-safety analysis (see
// thread_annotations.h): fields say GUARDED_BY(mutex_) and the compiler
// checks that they are only touched with it held.
//
// Thread-safety: safe for concurrent use; that is its purpose.
class CAPABILITY("mutex") Mutex {
 public:
  enum Mode {
    kModeNonRecursive = 0,
    kModeRecursive = 1,
  };

  // Recursive by default, as most users need.
  Mutex() : Mutex(kModeRecursive) {}
  explicit Mutex(Mode mode);
  ~Mutex();

  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Acquire() ACQUIRE();
  void Release() RELEASE();

  // Tells the analysis that the calling thread holds this mutex where it
  // cannot see that (the lock was taken by a caller it does not follow,
  // or retaken by a wait). Checks nothing at run time.
  void AssertHeld() const ASSERT_CAPABILITY(this) {}

  Mode mode() const { return mode_; }

 private:
  Mode mode_;
#if defined(_WIN32)
  void* handle_;  // Win32 mutex (recursive) or semaphore of count 1.
#else
  pthread_mutex_t mutex_;
#endif
};

// Holds a Mutex for the lifetime of the scope, in the LevelDB MutexLock
// manner:
//   MutexLock lock(mutex_);
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : mutex_(mutex) {
    mutex_.Acquire();
  }
  ~MutexLock() RELEASE() { mutex_.Release(); }

  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& mutex_;
};

}  // namespace firebase

#endif  // FIREBASE_BASE_MUTEX_H_
