/*
 * Supplies GetTickCountMs on Windows through GetTickCount64, milliseconds since system start.
 */
#include <windows.h>

#include "firebase/scheduler/tick_count.h"

namespace firebase {

uint64_t GetTickCountMs() { return GetTickCount64(); }

}  // namespace firebase
