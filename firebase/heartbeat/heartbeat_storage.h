#ifndef FIREBASE_HEARTBEAT_HEARTBEAT_STORAGE_H_
#define FIREBASE_HEARTBEAT_HEARTBEAT_STORAGE_H_

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "firebase/base/logger.h"
#include "firebase/util/native_text.h"

namespace firebase {
namespace heartbeat {

// What one heartbeat file holds.
struct StoredHeartbeats {
  // The last day a heartbeat was logged ("YYYY-MM-DD"), empty if never.
  std::string last_logged_date;
  // User-agent text -> the days it was used, in the order they were added.
  std::map<std::string, std::vector<std::string>> heartbeats;

  bool operator==(const StoredHeartbeats&) const = default;
};

// The heartbeat file of one app under the local application data folder,
// shared by every process of that app. Errors are logged through the app's
// logger at error level and answered with false.
//
// Thread-safety: the object is immutable; concurrent reads and writes of
// the same file are the callers' business (one scheduler thread per
// controller).
class HeartbeatStorage {
 public:
  // Files larger than this are refused rather than read.
  static constexpr size_t kMaxFileSize = 512000;

  // Finds the file's folder, creating it when missing, and creates the file
  // when missing. On failure the error is logged and the path stays empty,
  // so every later operation fails.
  HeartbeatStorage(const std::string& heartbeat_key, const Logger& logger);

  HeartbeatStorage(const HeartbeatStorage&) = delete;
  HeartbeatStorage& operator=(const HeartbeatStorage&) = delete;

  // "heartbeats-" + `heartbeat_key` without any of / \ ? % * : | " < > . , ;
  // = or NUL, so that the name names one file inside the folder.
  static std::string FileName(const std::string& heartbeat_key);

  // False when the file cannot be opened or is too large. A file that does
  // not hold a valid buffer (an empty one included) reads as empty.
  bool ReadHeartbeats(StoredHeartbeats* heartbeats) const;
  // Replaces the file's contents.
  bool WriteHeartbeats(const StoredHeartbeats& heartbeats) const;

  // The file's full path in UTF-8; empty when it could not be determined.
  const std::string& path() const { return path_utf8_; }

  // The file format, for tests and tools that make or inspect files.
  static std::string Encode(const StoredHeartbeats& heartbeats);
  // False when `data` is not a valid heartbeat buffer.
  static bool Decode(const void* data, size_t size,
                     StoredHeartbeats* heartbeats);

 private:
  NativeString path_;
  std::string path_utf8_;
  const Logger& logger_;
};

}  // namespace heartbeat
}  // namespace firebase

#endif  // FIREBASE_HEARTBEAT_HEARTBEAT_STORAGE_H_
