#include <chrono>

#include "firebase/base/semaphore.h"

namespace firebase {

// On the standard semaphore, whose wait and post are single futex calls
// when nobody contends: a waiter woken by Post need not then queue for a
// mutex the poster still holds, which made each hand-off several times
// dearer. Its post touches nothing of the object after the count is
// given, so a waiter that takes the count may destroy the semaphore at
// once.

Semaphore::Semaphore(int32_t initial_count)
    : count_(initial_count), semaphore_(initial_count) {}

Semaphore::~Semaphore() = default;

void Semaphore::Post() {
  int32_t count = count_.load(std::memory_order_relaxed);
  do {
    if (count == kMaxCount) return;
  } while (!count_.compare_exchange_weak(count, count + 1,
                                         std::memory_order_relaxed));
  semaphore_.release();
}

void Semaphore::Wait() {
  semaphore_.acquire();
  count_.fetch_sub(1, std::memory_order_relaxed);
}

bool Semaphore::TryWait() {
  if (!semaphore_.try_acquire()) return false;
  count_.fetch_sub(1, std::memory_order_relaxed);
  return true;
}

bool Semaphore::TimedWait(int64_t milliseconds) {
  if (milliseconds < 0) milliseconds = 0;
  // try_acquire_for measures on steady_clock: a change of the wall clock
  // does not stretch the wait.
  if (!semaphore_.try_acquire_for(std::chrono::milliseconds(milliseconds))) {
    return false;
  }
  count_.fetch_sub(1, std::memory_order_relaxed);
  return true;
}

}  // namespace firebase
