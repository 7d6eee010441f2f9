/*
 * Supplies the time that token expiry and refresh go by: GetAuthClock returns the installed
 * AuthClock, or else a system clock that is never destroyed. SetAuthClock publishes with release
 * and GetAuthClock loads with acquire, so a clock built before it is installed is seen whole by
 * every reader.
 */
#include "firebase/auth/auth_clock.h"

#include <atomic>
#include <chrono>

#include "firebase/base/no_destructor.h"
#include "firebase/base/semaphore.h"

namespace firebase {
namespace auth {

namespace {

class SystemClock : public AuthClock {
 public:
  int64_t NowMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
  bool WaitMs(Semaphore* semaphore, uint32_t milliseconds) override {
    // Waits in real time through the semaphore's own timed wait.
    return semaphore->TimedWait(milliseconds);
  }
};

// Threads may still ask for the time while static destructors run.
SystemClock& TheSystemClock() {
  static NoDestructor<SystemClock> clock;
  return *clock;
}

std::atomic<AuthClock*> installed_clock{nullptr};

}  // namespace

AuthClock::~AuthClock() = default;

AuthClock& GetAuthClock() {
  AuthClock* clock = installed_clock.load(std::memory_order_acquire);
  return clock != nullptr ? *clock : TheSystemClock();
}

void SetAuthClock(AuthClock* clock) {
  installed_clock.store(clock, std::memory_order_release);
}

// Truncates toward zero: 1999 ms gives 1 second.
int64_t AuthClockNowSeconds() { return GetAuthClock().NowMs() / 1000; }

}  // namespace auth
}  // namespace firebase
