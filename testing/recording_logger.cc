/*
 * Records each message as its level prefix plus the printf-formatted text, in a list guarded by a
 * mutex that messages() copies and Clear() empties.
 */
#include "testing/recording_logger.h"

#include <cstdio>

namespace firebase {
namespace test {

std::vector<std::string> RecordingLogger::messages() const {
  MutexLock lock(mutex_);
  return messages_;
}

void RecordingLogger::Clear() {
  MutexLock lock(mutex_);
  messages_.clear();
}

void RecordingLogger::LogMessageImplV(LogLevel level, const char* format,
                                      va_list args) const {
  va_list copy;
  va_copy(copy, args);
  // A va_list can be consumed only once, so a copy is used to measure the length first. A negative
  // length, meaning a format error, records only the prefix.
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  // The size + 1 leaves room for the terminating NUL, which goes into std::string's own terminator
  // slot.
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  MutexLock lock(mutex_);
  messages_.push_back(LogLevelPrefix(level) + text);
}

}  // namespace test
}  // namespace firebase
