#ifndef FIREBASE_BASE_MUTEX_H_
#define FIREBASE_BASE_MUTEX_H_

#if defined(_WIN32)
// HANDLE without windows.h in every includer.
#else
#include <pthread.h>
#endif

namespace firebase {

// The lock of the foundation. Recursive mode may be re-acquired by the
// thread that holds it; non-recursive mode may not. Acquire waits without a
// time limit; a failed wait is reported through LogAssert.
//
// Thread-safety: safe for concurrent use; that is its purpose.
class Mutex {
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

  void Acquire();
  void Release();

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
class MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) : mutex_(mutex) { mutex_.Acquire(); }
  ~MutexLock() { mutex_.Release(); }

  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& mutex_;
};

}  // namespace firebase

#endif  // FIREBASE_BASE_MUTEX_H_
