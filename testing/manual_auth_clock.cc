#include "testing/manual_auth_clock.h"

#include "firebase/base/semaphore.h"

namespace firebase {
namespace test {

ManualAuthClock::ManualAuthClock(int64_t now_ms) : now_ms_(now_ms) {
  auth::SetAuthClock(this);
}

ManualAuthClock::~ManualAuthClock() { auth::SetAuthClock(nullptr); }

bool ManualAuthClock::WaitMs(Semaphore* semaphore, uint32_t milliseconds) {
  const int64_t deadline = now_ms_ + static_cast<int64_t>(milliseconds);
  // Polls: the time moves only when a test advances it.
  for (;;) {
    if (semaphore->TimedWait(2)) return true;
    if (now_ms_ >= deadline) return false;
  }
}

}  // namespace test
}  // namespace firebase
