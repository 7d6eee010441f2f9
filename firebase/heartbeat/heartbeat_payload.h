#ifndef FIREBASE_HEARTBEAT_HEARTBEAT_PAYLOAD_H_
#define FIREBASE_HEARTBEAT_HEARTBEAT_PAYLOAD_H_

#include <cstddef>
#include <string>

#include "firebase/heartbeat/heartbeat_storage.h"

namespace firebase {
namespace heartbeat {

// Longer header values are not sent: the header must stay small.
inline constexpr size_t kMaxPayloadLength = 1024;

// The "x-firebase-client" header value of `heartbeats`: the compact JSON
// {"heartbeats":[{"agent":...,"dates":[...]},...],"version":"2"}, gzipped,
// in URL-safe Base64 without padding. Empty when compression fails or the
// value would be longer than kMaxPayloadLength.
//
// Thread-safety: reentrant.
std::string EncodePayload(const StoredHeartbeats& heartbeats);

}  // namespace heartbeat
}  // namespace firebase

#endif  // FIREBASE_HEARTBEAT_HEARTBEAT_PAYLOAD_H_
