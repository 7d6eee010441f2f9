#ifndef FIREBASE_AUTH_AUTH_CLOCK_H_
#define FIREBASE_AUTH_AUTH_CLOCK_H_

#include <cstdint>

namespace firebase {
class Semaphore;

namespace auth {

// The time that token expiry and token refresh go by. The system clock in
// use; tests install a clock they move by hand, so that they cross the
// five-minute and 58-minute boundaries without waiting.
//
// Thread-safety: implementations are called from any thread.
class AuthClock {
 public:
  virtual ~AuthClock();
  // Milliseconds since the epoch.
  virtual int64_t NowMs() = 0;
  // Waits on `semaphore` for at most `milliseconds` of this clock's time;
  // true when it was posted, false on time-out.
  virtual bool WaitMs(Semaphore* semaphore, uint32_t milliseconds) = 0;
};

// The clock in force: the system clock unless one was installed.
AuthClock& GetAuthClock();

// Installs `clock` for every Auth (null restores the system clock). Not
// owned: it must stay alive until it is replaced and no thread waits on
// it any more.
void SetAuthClock(AuthClock* clock);

// Seconds since the epoch, by the clock in force.
int64_t AuthClockNowSeconds();

}  // namespace auth
}  // namespace firebase

#endif  // FIREBASE_AUTH_AUTH_CLOCK_H_
