/*
 * Passes GetTickCount64's millisecond count since system start straight through.
 */
#include <windows.h>

#include "firebase/base/tick_count.h"

namespace firebase {

uint64_t GetTickCountMs() { return GetTickCount64(); }

}  // namespace firebase
