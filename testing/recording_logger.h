#ifndef TESTING_RECORDING_LOGGER_H_
#define TESTING_RECORDING_LOGGER_H_

#include <string>
#include <vector>

#include "firebase/base/logger.h"
#include "firebase/base/mutex.h"

namespace firebase {
namespace test {

// An app logger that keeps what it is given instead of passing it on, so a
// test sees which messages went through this logger in particular.
//
// Thread-safety: messages may arrive from any thread; messages() copies
// under a lock.
class RecordingLogger : public Logger {
 public:
  RecordingLogger() : Logger(nullptr) {}

  // "LEVEL: message" lines, for example "ERROR: Unable to open 'x'.".
  std::vector<std::string> messages() const;
  void Clear();

 protected:
  void LogMessageImplV(LogLevel level, const char* format,
                       va_list args) const override;

 private:
  mutable Mutex mutex_;
  mutable std::vector<std::string> messages_;
};

}  // namespace test
}  // namespace firebase

#endif  // TESTING_RECORDING_LOGGER_H_
