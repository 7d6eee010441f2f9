#ifndef TESTING_MANUAL_AUTH_CLOCK_H_
#define TESTING_MANUAL_AUTH_CLOCK_H_

#include <atomic>
#include <cstdint>

#include "firebase/auth/auth_clock.h"

namespace firebase {
namespace test {

// An Auth clock that only moves when told, installed for every Auth from
// construction to destruction. Waits on it end when their semaphore is
// posted or when Advance() carries the time past their deadline.
//
// Thread-safety: every member may be called from any thread. Destroy it
// only after the Auth objects that used it.
class ManualAuthClock : public auth::AuthClock {
 public:
  explicit ManualAuthClock(int64_t now_ms);
  ~ManualAuthClock() override;

  ManualAuthClock(const ManualAuthClock&) = delete;
  ManualAuthClock& operator=(const ManualAuthClock&) = delete;

  void SetMs(int64_t now_ms) { now_ms_ = now_ms; }
  void AdvanceMs(int64_t delta_ms) { now_ms_ += delta_ms; }

  int64_t NowMs() override { return now_ms_; }
  bool WaitMs(Semaphore* semaphore, uint32_t milliseconds) override;

 private:
  std::atomic<int64_t> now_ms_;
};

}  // namespace test
}  // namespace firebase

#endif  // TESTING_MANUAL_AUTH_CLOCK_H_
