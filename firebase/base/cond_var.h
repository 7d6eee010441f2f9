#ifndef FIREBASE_BASE_COND_VAR_H_
#define FIREBASE_BASE_COND_VAR_H_

#include <chrono>
#include <condition_variable>

#include "firebase/base/mutex.h"
#include "firebase/base/thread_annotations.h"

namespace firebase {

// A condition variable waited on with a Mutex, so that the state waited on
// can stay GUARDED_BY that Mutex: the waits require it held, release it
// while asleep and hold it again when they return, which to the analysis
// is holding it throughout. Every wait on one CondVar must pass the same
// Mutex, held once (a recursive one held twice would stay locked).
//
// Thread-safety: safe for concurrent use.
class CondVar {
 public:
  CondVar() = default;

  CondVar(const CondVar&) = delete;
  CondVar& operator=(const CondVar&) = delete;

  // Sleeps until signalled (or woken spuriously: callers loop on their
  // condition).
  void Wait(Mutex& mutex) REQUIRES(mutex) {
    Lockable lockable(mutex);
    cv_.wait(lockable);
  }
  // As Wait, but returns false once `deadline` has passed.
  bool WaitUntil(Mutex& mutex, std::chrono::steady_clock::time_point deadline)
      REQUIRES(mutex) {
    Lockable lockable(mutex);
    return cv_.wait_until(lockable, deadline) == std::cv_status::no_timeout;
  }
  void Signal() { cv_.notify_one(); }
  void SignalAll() { cv_.notify_all(); }

 private:
  // The mutex as the standard wait takes it. The wait's unlock and lock
  // happen inside the library, out of the analysis's sight.
  class Lockable {
   public:
    explicit Lockable(Mutex& mutex) : mutex_(mutex) {}
    void lock() ACQUIRE(mutex_) { mutex_.Acquire(); }
    void unlock() RELEASE(mutex_) { mutex_.Release(); }

   private:
    Mutex& mutex_;
  };

  std::condition_variable_any cv_;
};

}  // namespace firebase

#endif  // FIREBASE_BASE_COND_VAR_H_
