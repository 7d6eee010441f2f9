#include <chrono>

#include "firebase/base/semaphore.h"

namespace firebase {

Semaphore::Semaphore(int32_t initial_count) : count_(initial_count) {}

Semaphore::~Semaphore() = default;

void Semaphore::Post() {
  // Notified under the lock: a waiter that takes the count may destroy the
  // semaphore as soon as Wait returns, so Post must be done with it by then.
  std::lock_guard<std::mutex> lock(mutex_);
  if (count_ == kMaxCount) return;
  ++count_;
  cv_.notify_one();
}

void Semaphore::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  cv_.wait(lock, [this] { return count_ > 0; });
  --count_;
}

bool Semaphore::TryWait() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (count_ == 0) return false;
  --count_;
  return true;
}

bool Semaphore::TimedWait(int64_t milliseconds) {
  if (milliseconds < 0) milliseconds = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  // steady_clock: a change of the wall clock must not stretch the wait.
  if (!cv_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                    [this] { return count_ > 0; })) {
    return false;
  }
  --count_;
  return true;
}

}  // namespace firebase
