/*
 * Implements StartLine as a reusable barrier on one mutex and condition variable. The last arrival
 * of a round runs on_start_, resets the count and advances round_.
 */
#include "testing/start_line.h"

#include <utility>

namespace firebase {
namespace test {

StartLine::StartLine(int threads, std::function<void()> on_start)
    : threads_(threads), on_start_(std::move(on_start)) {}

void StartLine::ArriveAndWait() {
  MutexLock lock(mutex_);
  // Waiters loop until round_ changes, which also absorbs spurious wakeups. For example, with 4
  // threads the fourth arrival releases the other three.
  const unsigned round = round_;
  if (++waiting_ < threads_) {
    while (round_ == round) all_arrived_.Wait(mutex_);
    return;
  }
  // on_start_ runs with the mutex held, so it must not call ArriveAndWait.
  if (on_start_) on_start_();
  waiting_ = 0;
  ++round_;
  all_arrived_.SignalAll();
}

}  // namespace test
}  // namespace firebase
