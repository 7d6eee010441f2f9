#ifndef FIREBASE_BASE_LOGGER_H_
#define FIREBASE_BASE_LOGGER_H_

#include <atomic>
#include <cstdarg>

#include "firebase/base/log.h"

namespace firebase {

// A logger with a level of its own. The non-virtual Log* calls drop
// messages below GetLogLevel() and pass the rest to LogMessageImplV.
//
// Thread-safety: the levels are atomic; logging is as thread-safe as the
// process-wide functions.
class LoggerBase {
 public:
  virtual ~LoggerBase();
  virtual void SetLogLevel(LogLevel level) = 0;
  virtual LogLevel GetLogLevel() const = 0;

  void LogDebug(const char* format, ...) const FIREBASE_PRINTF_FORMAT(2, 3);
  void LogInfo(const char* format, ...) const FIREBASE_PRINTF_FORMAT(2, 3);
  void LogWarning(const char* format, ...) const FIREBASE_PRINTF_FORMAT(2, 3);
  void LogError(const char* format, ...) const FIREBASE_PRINTF_FORMAT(2, 3);
  void LogAssert(const char* format, ...) const FIREBASE_PRINTF_FORMAT(2, 3);
  void LogMessage(LogLevel level, const char* format, ...) const
      FIREBASE_PRINTF_FORMAT(3, 4);
  // Filters by this logger's level, then hands on.
  void LogMessageV(LogLevel level, const char* format, va_list args) const
      FIREBASE_PRINTF_FORMAT(3, 0);

 protected:
  virtual void LogMessageImplV(LogLevel level, const char* format,
                               va_list args) const = 0;
};

// Forwards to the process-wide facility; its level is the process-wide
// minimum level.
class SystemLogger : public LoggerBase {
 public:
  // The one instance (never destroyed).
  static SystemLogger& Get();

  void SetLogLevel(LogLevel level) override;
  LogLevel GetLogLevel() const override;

 protected:
  void LogMessageImplV(LogLevel level, const char* format,
                       va_list args) const override;
};

// Forwards to a parent logger, which filters again by its own level. An
// app's logger starts at kLogLevelVerbose under the SystemLogger.
class Logger : public LoggerBase {
 public:
  explicit Logger(const LoggerBase* parent, LogLevel level = kLogLevelVerbose);

  void SetLogLevel(LogLevel level) override;
  LogLevel GetLogLevel() const override;
  const LoggerBase* parent() const { return parent_; }

 protected:
  void LogMessageImplV(LogLevel level, const char* format,
                       va_list args) const override;

 private:
  const LoggerBase* parent_;
  std::atomic<int> level_;
};

}  // namespace firebase

#endif  // FIREBASE_BASE_LOGGER_H_
