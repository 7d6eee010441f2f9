#ifndef FIREBASE_BASE_TICK_COUNT_H_
#define FIREBASE_BASE_TICK_COUNT_H_

#include <cstdint>

namespace firebase {

// Milliseconds of a monotonic clock (GetTickCount64 on Windows). Only
// differences are meaningful. Thread-safe.
uint64_t GetTickCountMs();

}  // namespace firebase

#endif  // FIREBASE_BASE_TICK_COUNT_H_
