#ifndef FIREBASE_FUTURES_FUTURE_WAIT_H_
#define FIREBASE_FUTURES_FUTURE_WAIT_H_

#include <cstdint>

#include "firebase/futures/future.h"

namespace firebase {

// Blocks the calling thread until `future` (of any result type) is
// complete and its completion callbacks have all returned, for at most
// `timeout_ms` milliseconds (negative: without limit): a completion is
// announced before its callbacks run, so its status alone would not tell.
// True when so by then, or when the future is invalid. Never call it on
// the thread that would complete the future, nor from one of its
// callbacks, nor with its API's mutex held.
//
// Thread-safety: may be called from any thread.
bool WaitForCompletion(const Future<void>& future, int64_t timeout_ms = -1);

}  // namespace firebase

#endif  // FIREBASE_FUTURES_FUTURE_WAIT_H_
