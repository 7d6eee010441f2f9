#ifndef TESTING_LOG_CAPTURE_H_
#define TESTING_LOG_CAPTURE_H_

#include <string>
#include <vector>

#include "firebase/base/log.h"
#include "firebase/base/mutex.h"

namespace firebase {
namespace test {

// Installs a sink that records every message (assertions included, which
// then do not abort) and restores the previous sink on destruction. The
// process-wide minimum level is set to `level` and restored likewise.
//
// Thread-safety: messages may arrive from any thread; the accessors copy
// under a lock.
class LogCapture {
 public:
  struct Line {
    LogLevel level;
    std::string message;
  };

  explicit LogCapture(LogLevel level = kLogLevelVerbose);
  ~LogCapture();

  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Line> lines() const;
  // Messages only, optionally of one level.
  std::vector<std::string> messages() const;
  std::vector<std::string> messages(LogLevel level) const;
  // Whether some message at `level` equals `text`.
  bool Contains(LogLevel level, const std::string& text) const;
  // Whether some message at any level contains `fragment`.
  bool ContainsFragment(const std::string& fragment) const;
  // Number of messages at `level` equal to `text`.
  int Count(LogLevel level, const std::string& text) const;
  void Clear();

 private:
  static void Sink(LogLevel level, const char* message, void* user_data);

  mutable Mutex mutex_;
  std::vector<Line> lines_;
  LogCallback previous_callback_;
  void* previous_user_data_;
  LogLevel previous_level_;
};

}  // namespace test
}  // namespace firebase

#endif  // TESTING_LOG_CAPTURE_H_
