#ifndef FIREBASE_BASE_LOG_DEBUGGER_H_
#define FIREBASE_BASE_LOG_DEBUGGER_H_

namespace firebase {

// The debugger output of the default log sink: OutputDebugStringA on
// Windows, nothing elsewhere (standard output already has every line).
// Thread-safety: callers serialise LogToDebugger.
bool LogDebuggerAvailable();
void LogToDebugger(const char* text);

}  // namespace firebase

#endif  // FIREBASE_BASE_LOG_DEBUGGER_H_
