#ifndef FIREBASE_FUTURES_FUTURE_WAIT_H_
#define FIREBASE_FUTURES_FUTURE_WAIT_H_

#include <cstdint>

#include "firebase/futures/future.h"

namespace firebase {

// Blocks the calling thread until `future` (of any result type) is no
// longer pending, for at most `timeout_ms` milliseconds (negative: without
// limit). True when it is complete, or invalid, by then. Never call it on
// the thread that would complete the future.
//
// Thread-safety: may be called from any thread.
bool WaitForCompletion(const Future<void>& future, int64_t timeout_ms = -1);

}  // namespace firebase

#endif  // FIREBASE_FUTURES_FUTURE_WAIT_H_
