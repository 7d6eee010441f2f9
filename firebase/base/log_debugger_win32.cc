/*
 * Sends each line to an attached debugger through OutputDebugStringA, always available.
 */
#include <windows.h>

#include "firebase/base/log_debugger.h"

namespace firebase {

bool LogDebuggerAvailable() { return true; }

void LogToDebugger(const char* text) { OutputDebugStringA(text); }

}  // namespace firebase
