#ifndef FIREBASE_BASE_LOG_H_
#define FIREBASE_BASE_LOG_H_

#include <cstdarg>

namespace firebase {

enum LogLevel {
  kLogLevelVerbose = 0,
  kLogLevelDebug = 1,
  kLogLevelInfo = 2,
  kLogLevelWarning = 3,
  kLogLevelError = 4,
  kLogLevelAssert = 5,
};

// The sink of every message: level, the formatted text (at most 510
// characters) and the user data given to LogSetCallback.
typedef void (*LogCallback)(LogLevel level, const char* message,
                            void* user_data);

#if defined(__GNUC__)
#define FIREBASE_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))
#else
#define FIREBASE_PRINTF_FORMAT(f, a)
#endif

// Process-wide logging. Messages below the minimum level (initially
// kLogLevelInfo) are dropped; the rest are formatted printf-style and handed
// to the sink. The default sink writes "<PREFIX>message" lines to standard
// output (and to the debugger output on Windows) and aborts the process on
// kLogLevelAssert; an installed sink decides for itself.
//
// Thread-safety: every function may be called from any thread; sink calls
// never overlap, and a sink may log again from inside a sink call.
void LogDebug(const char* format, ...) FIREBASE_PRINTF_FORMAT(1, 2);
void LogInfo(const char* format, ...) FIREBASE_PRINTF_FORMAT(1, 2);
void LogWarning(const char* format, ...) FIREBASE_PRINTF_FORMAT(1, 2);
void LogError(const char* format, ...) FIREBASE_PRINTF_FORMAT(1, 2);
void LogAssert(const char* format, ...) FIREBASE_PRINTF_FORMAT(1, 2);
void LogMessage(LogLevel level, const char* format, ...)
    FIREBASE_PRINTF_FORMAT(2, 3);
void LogMessageV(LogLevel level, const char* format, va_list args)
    FIREBASE_PRINTF_FORMAT(2, 0);

// Checks an invariant whose breaking is a programming error: when
// `condition` is false, logs the condition's own source text at
// kLogLevelAssert (which aborts under the default sink). Evaluates to the
// condition's truth, so that code may take its failure path when an
// installed sink lets the process go on:
//
//   if (!FIREBASE_ASSERT(auth_data != nullptr)) return false;
//
// A macro only because the text must be the condition as written, so that
// the report names what was actually tested.
#define FIREBASE_ASSERT(condition) \
  ::firebase::LogAssertCondition(static_cast<bool>(condition), #condition)

// What FIREBASE_ASSERT expands to: logs `condition_text` when `holds` is
// false; returns `holds`. Inline, so that a holding check costs a branch.
inline bool LogAssertCondition(bool holds, const char* condition_text) {
  if (!holds) LogAssert("%s", condition_text);
  return holds;
}

void SetLogLevel(LogLevel level);
LogLevel GetLogLevel();

// Installs a sink; a null callback restores the default sink.
void LogSetCallback(LogCallback callback, void* user_data);
// The current sink; its user data is stored through `callback_data`,
// which must not be null.
LogCallback LogGetCallback(void** callback_data);

// The default sink itself, for sinks that want to pass messages on.
void DefaultLogCallback(LogLevel level, const char* message, void* user_data);

// The line prefix of a level, such as "INFO: ".
const char* LogLevelPrefix(LogLevel level);

}  // namespace firebase

#endif  // FIREBASE_BASE_LOG_H_
