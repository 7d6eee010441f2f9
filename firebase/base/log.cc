#include "firebase/base/log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "firebase/base/log_debugger.h"
#include "firebase/base/mutex.h"
#include "firebase/base/no_destructor.h"

namespace firebase {

namespace {

constexpr const char* kPrefixes[] = {
    "VERBOSE: ", "DEBUG: ", "INFO: ", "WARNING: ", "ERROR: ", "ASSERT: "};

// Sizes of the message buffers, terminating zero included: a message
// reaches the sink with at most 510 characters and the debugger output
// with at most 1022.
constexpr size_t kMessageBufferSize = 512;
constexpr size_t kDebuggerBufferSize = 1024;

std::atomic<int> g_log_level{kLogLevelInfo};

// The sink and its user data change only under LogMutex().
LogCallback g_callback = DefaultLogCallback;
void* g_callback_data = nullptr;

Mutex& LogMutex() {
  static NoDestructor<Mutex> mutex(Mutex::kModeRecursive);
  return *mutex;
}

Mutex& DebuggerMutex() {
  static NoDestructor<Mutex> mutex(Mutex::kModeNonRecursive);
  return *mutex;
}

}  // namespace

const char* LogLevelPrefix(LogLevel level) {
  if (level < kLogLevelVerbose || level > kLogLevelAssert) return "";
  return kPrefixes[level];
}

void DefaultLogCallback(LogLevel level, const char* message,
                        void* /*user_data*/) {
  const char* prefix = LogLevelPrefix(level);
  std::fputs(prefix, stdout);
  std::fputs(message, stdout);
  std::fputc('\n', stdout);
  // Log lines must be visible at once, also when standard output is a pipe
  // and the process ends by abort().
  std::fflush(stdout);
  if (LogDebuggerAvailable()) {
    MutexLock lock(DebuggerMutex());
    static char buffer[kDebuggerBufferSize];
    size_t prefix_length = std::strlen(prefix);
    std::memcpy(buffer, prefix, prefix_length + 1);
    std::snprintf(buffer + prefix_length,
                  kDebuggerBufferSize - 1 - prefix_length, "%s", message);
    LogToDebugger(buffer);
  }
  if (level == kLogLevelAssert) std::abort();
}

void LogMessageV(LogLevel level, const char* format, va_list args) {
  // Messages below the level (debug ones, by default) take no lock.
  if (level < g_log_level.load(std::memory_order_relaxed)) return;
  MutexLock lock(LogMutex());
  // On the stack rather than shared: a sink that logs again must not
  // overwrite the message it is still handling.
  char buffer[kMessageBufferSize];
  std::vsnprintf(buffer, kMessageBufferSize - 1, format, args);
  g_callback(level, buffer, g_callback_data);
}

void LogMessage(LogLevel level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogMessageV(level, format, args);
  va_end(args);
}

void LogDebug(const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogMessageV(kLogLevelDebug, format, args);
  va_end(args);
}

void LogInfo(const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogMessageV(kLogLevelInfo, format, args);
  va_end(args);
}

void LogWarning(const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogMessageV(kLogLevelWarning, format, args);
  va_end(args);
}

void LogError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogMessageV(kLogLevelError, format, args);
  va_end(args);
}

void LogAssert(const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogMessageV(kLogLevelAssert, format, args);
  va_end(args);
}

void SetLogLevel(LogLevel level) {
  g_log_level.store(level, std::memory_order_relaxed);
}

LogLevel GetLogLevel() {
  return static_cast<LogLevel>(g_log_level.load(std::memory_order_relaxed));
}

void LogSetCallback(LogCallback callback, void* user_data) {
  MutexLock lock(LogMutex());
  g_callback = callback ? callback : DefaultLogCallback;
  g_callback_data = callback ? user_data : nullptr;
}

LogCallback LogGetCallback(void** callback_data) {
  if (!FIREBASE_ASSERT(callback_data)) return nullptr;
  MutexLock lock(LogMutex());
  *callback_data = g_callback_data;
  return g_callback;
}

}  // namespace firebase
