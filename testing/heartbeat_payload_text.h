#ifndef TESTING_HEARTBEAT_PAYLOAD_TEXT_H_
#define TESTING_HEARTBEAT_PAYLOAD_TEXT_H_

#include <gtest/gtest.h>

#include <string>

#include "firebase/util/base64.h"
#include "testing/gunzip.h"

namespace firebase {
namespace test {

// The JSON text of a heartbeat payload (Base64 of gzip), as a server reads
// it; a test failure when either layer is not valid.
inline std::string DecodePayload(const std::string& payload) {
  std::string compressed, json;
  EXPECT_TRUE(Base64Decode(payload, &compressed));
  EXPECT_TRUE(Gunzip(compressed, &json));
  return json;
}

}  // namespace test
}  // namespace firebase

#endif  // TESTING_HEARTBEAT_PAYLOAD_TEXT_H_
