/*
 * Records log messages in memory while a LogCapture lives. The constructor saves the current
 * callback, user data and level, then installs Sink with `this` as user data, and the destructor
 * puts all three back. Sink appends under the mutex, while every query works on the copy that
 * lines() takes, so searching runs without the lock held.
 */
#include "testing/log_capture.h"

namespace firebase {
namespace test {

LogCapture::LogCapture(LogLevel level) : mutex_(Mutex::kModeNonRecursive) {
  // Saved before LogSetCallback replaces it, so the destructor can restore the earlier sink.
  previous_callback_ = LogGetCallback(&previous_user_data_);
  previous_level_ = GetLogLevel();
  SetLogLevel(level);
  LogSetCallback(Sink, this);
}

LogCapture::~LogCapture() {
  LogSetCallback(previous_callback_, previous_user_data_);
  SetLogLevel(previous_level_);
}

// `user_data` is the LogCapture passed to LogSetCallback. The message is copied into a
// std::string, so the caller's buffer need not outlive the call.
void LogCapture::Sink(LogLevel level, const char* message, void* user_data) {
  auto* self = static_cast<LogCapture*>(user_data);
  MutexLock lock(self->mutex_);
  self->lines_.push_back(Line{level, message});
}

std::vector<LogCapture::Line> LogCapture::lines() const {
  MutexLock lock(mutex_);
  return lines_;
}

std::vector<std::string> LogCapture::messages() const {
  std::vector<std::string> result;
  // Iterates over a snapshot, so messages logged meanwhile are not seen.
  for (const Line& line : lines()) result.push_back(line.message);
  return result;
}

std::vector<std::string> LogCapture::messages(LogLevel level) const {
  std::vector<std::string> result;
  for (const Line& line : lines()) {
    if (line.level == level) result.push_back(line.message);
  }
  return result;
}

bool LogCapture::Contains(LogLevel level, const std::string& text) const {
  // Whole-message equality at one level; partial matches need ContainsFragment.
  return Count(level, text) > 0;
}

bool LogCapture::ContainsFragment(const std::string& fragment) const {
  for (const Line& line : lines()) {
    if (line.message.find(fragment) != std::string::npos) return true;
  }
  return false;
}

int LogCapture::Count(LogLevel level, const std::string& text) const {
  int count = 0;
  for (const Line& line : lines()) {
    if (line.level == level && line.message == text) ++count;
  }
  return count;
}

void LogCapture::Clear() {
  MutexLock lock(mutex_);
  lines_.clear();
}

}  // namespace test
}  // namespace firebase
