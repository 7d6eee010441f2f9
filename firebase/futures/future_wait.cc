#include "firebase/futures/future_wait.h"

#include <memory>

#include "firebase/base/semaphore.h"

namespace firebase {

bool WaitForCompletion(const Future<void>& future, int64_t timeout_ms) {
  if (future.status() != kFutureStatusPending) return true;
  // Shared with the callback, which may run after a timed-out wait ends.
  auto done = std::make_shared<Semaphore>();
  future.AddOnCompletion([done](const Future<void>&) { done->Post(); });
  if (timeout_ms < 0) {
    done->Wait();
    return true;
  }
  return done->TimedWait(timeout_ms);
}

}  // namespace firebase
