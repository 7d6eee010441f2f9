#ifndef TESTING_FUTURE_WAIT_H_
#define TESTING_FUTURE_WAIT_H_

#include <chrono>
#include <thread>

#include "firebase/futures/future.h"

namespace firebase {
namespace testing {

// Waits until `future` is no longer pending, at most `timeout_ms`; true
// when it completed (or is invalid) in time.
inline bool WaitForFuture(const Future<void>& future, int timeout_ms = 20000) {
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (future.status() == kFutureStatusPending) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace testing
}  // namespace firebase

#endif  // TESTING_FUTURE_WAIT_H_
