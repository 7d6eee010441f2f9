/*
 * Reads CLOCK_MONOTONIC and folds seconds and nanoseconds into whole milliseconds, truncating.
 */
#include <time.h>

#include "firebase/base/tick_count.h"

namespace firebase {

uint64_t GetTickCountMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u +
         static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

}  // namespace firebase
