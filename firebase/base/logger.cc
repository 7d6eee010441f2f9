/*
 * Implements the logger chain: the variadic Log* calls of LoggerBase pack their arguments and go
 * through LogMessageV, which filters by the virtual GetLogLevel and then calls LogMessageImplV. A
 * Logger hands on to its parent's LogMessageV, so each level on the way filters again;
 * SystemLogger ends the chain in the process-wide LogMessageV.
 */
#include "firebase/base/logger.h"

#include "firebase/base/no_destructor.h"

namespace firebase {

LoggerBase::~LoggerBase() = default;

void LoggerBase::LogMessageV(LogLevel level, const char* format,
                             va_list args) const {
  // Levels compare as numbers: with an app logger at Verbose under a system level of Info, Debug
  // passes here and is dropped at the parent.
  if (level < GetLogLevel()) return;
  LogMessageImplV(level, format, args);
}

void LoggerBase::LogMessage(LogLevel level, const char* format, ...) const {
  va_list args;
  va_start(args, format);
  LogMessageV(level, format, args);
  va_end(args);
}

void LoggerBase::LogDebug(const char* format, ...) const {
  va_list args;
  va_start(args, format);
  LogMessageV(kLogLevelDebug, format, args);
  va_end(args);
}

void LoggerBase::LogInfo(const char* format, ...) const {
  va_list args;
  va_start(args, format);
  LogMessageV(kLogLevelInfo, format, args);
  va_end(args);
}

void LoggerBase::LogWarning(const char* format, ...) const {
  va_list args;
  va_start(args, format);
  LogMessageV(kLogLevelWarning, format, args);
  va_end(args);
}

void LoggerBase::LogError(const char* format, ...) const {
  va_list args;
  va_start(args, format);
  LogMessageV(kLogLevelError, format, args);
  va_end(args);
}

void LoggerBase::LogAssert(const char* format, ...) const {
  va_list args;
  va_start(args, format);
  LogMessageV(kLogLevelAssert, format, args);
  va_end(args);
}

SystemLogger& SystemLogger::Get() {
  // Built on the first call under the rules for static locals and never destroyed, so late logging
  // still finds it.
  static NoDestructor<SystemLogger> logger;
  return *logger;
}

void SystemLogger::SetLogLevel(LogLevel level) { firebase::SetLogLevel(level); }

LogLevel SystemLogger::GetLogLevel() const { return firebase::GetLogLevel(); }

void SystemLogger::LogMessageImplV(LogLevel level, const char* format,
                                   va_list args) const {
  firebase::LogMessageV(level, format, args);
}

Logger::Logger(const LoggerBase* parent, LogLevel level)
    : parent_(parent), level_(level) {}

void Logger::SetLogLevel(LogLevel level) {
  level_.store(level, std::memory_order_relaxed);
}

LogLevel Logger::GetLogLevel() const {
  return static_cast<LogLevel>(level_.load(std::memory_order_relaxed));
}

void Logger::LogMessageImplV(LogLevel level, const char* format,
                             va_list args) const {
  // With no parent the message is dropped after passing this logger's own level.
  if (parent_ != nullptr) parent_->LogMessageV(level, format, args);
}

}  // namespace firebase
