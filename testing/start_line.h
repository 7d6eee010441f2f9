#ifndef TESTING_START_LINE_H_
#define TESTING_START_LINE_H_

#include <functional>

#include "firebase/base/cond_var.h"
#include "firebase/base/mutex.h"
#include "firebase/base/thread_annotations.h"

namespace firebase {
namespace test {

// Holds a fixed number of threads until all of them have arrived, then
// lets them go together, round after round, so that their work overlaps.
// The stress tests start on it rather than on std::latch or std::barrier,
// whose waits in mingw-w64's libstdc++ spin on an atomic without a futex
// and now and then never wake under Wine; this one sleeps on a condition
// variable everywhere.
//
// Thread-safety: safe for concurrent use by the `threads` callers.
class StartLine {
 public:
  // `on_start`, when given, runs once per round on the last thread to
  // arrive, before any thread of that round is let go.
  explicit StartLine(int threads, std::function<void()> on_start = nullptr);

  StartLine(const StartLine&) = delete;
  StartLine& operator=(const StartLine&) = delete;

  // Waits until `threads` callers have arrived in this round.
  void ArriveAndWait();

 private:
  const int threads_;
  const std::function<void()> on_start_;
  Mutex mutex_{Mutex::kModeNonRecursive};
  CondVar all_arrived_;
  int waiting_ GUARDED_BY(mutex_) = 0;
  // Counts the rounds let go, so that a thread woken late cannot mistake
  // the next round's arrivals for its own.
  unsigned round_ GUARDED_BY(mutex_) = 0;
};

}  // namespace test
}  // namespace firebase

#endif  // TESTING_START_LINE_H_
