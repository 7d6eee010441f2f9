/*
 * Debugger output does nothing here: it reports unavailable and ignores text.
 */
#include "firebase/base/log_debugger.h"

namespace firebase {

bool LogDebuggerAvailable() { return false; }

void LogToDebugger(const char* /*text*/) {}

}  // namespace firebase
