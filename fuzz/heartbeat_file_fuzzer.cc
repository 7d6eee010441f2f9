// Heartbeat file reading with arbitrary bytes: whatever reads as records
// must write back to the same records and turn into a payload without harm,
// whatever bytes its user agents hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "firebase/base/log.h"
#include "firebase/heartbeat/heartbeat_payload.h"
#include "firebase/heartbeat/heartbeat_storage.h"

namespace {

void Quiet(firebase::LogLevel, const char*, void*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using firebase::heartbeat::HeartbeatStorage;
  using firebase::heartbeat::StoredHeartbeats;
  static bool quiet = (firebase::LogSetCallback(Quiet, nullptr), true);
  (void)quiet;
  if (size > HeartbeatStorage::kMaxFileSize) return 0;  // Never read.
  // A copy, aligned as a file read into a string is.
  const std::string file(reinterpret_cast<const char*>(data), size);
  StoredHeartbeats stored;
  if (!HeartbeatStorage::Decode(file.data(), file.size(), &stored)) return 0;

  const std::string written = HeartbeatStorage::Encode(stored);
  StoredHeartbeats again;
  if (!HeartbeatStorage::Decode(written.data(), written.size(), &again) ||
      again != stored) {
    std::abort();
  }
  const std::string payload = firebase::heartbeat::EncodePayload(stored);
  if (payload.size() > firebase::heartbeat::kMaxPayloadLength) std::abort();
  return 0;
}
