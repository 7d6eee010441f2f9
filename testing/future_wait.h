#ifndef TESTING_FUTURE_WAIT_H_
#define TESTING_FUTURE_WAIT_H_

#include "firebase/futures/future.h"
#include "firebase/futures/future_wait.h"

namespace firebase {
namespace test {

// Waits until `future` is complete and its completion callbacks have
// returned, at most `timeout_ms`; true when so (or invalid) in time.
inline bool WaitForFuture(const Future<void>& future, int timeout_ms = 20000) {
  return WaitForCompletion(future, timeout_ms);
}

}  // namespace test
}  // namespace firebase

#endif  // TESTING_FUTURE_WAIT_H_
