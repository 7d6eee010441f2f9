#include "firebase/heartbeat/heartbeat_payload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "testing/heartbeat_payload_text.h"

namespace firebase {
namespace heartbeat {
namespace {

using test::DecodePayload;

// What a server does with the header value.
TEST(HeartbeatPayloadTest, DecodesToCompactJsonWithSortedKeys) {
  const StoredHeartbeats stored = {
      "2024-03-09",
      {{"fire-cpp/12.0.0 fire-cpp-os/windows", {"2024-03-08", "2024-03-09"}},
       {"agent \"quoted\"", {"2024-01-31"}}}};
  const std::string payload = EncodePayload(stored);
  EXPECT_EQ(payload.find_first_not_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                "0123456789-_"),
            std::string::npos);
  EXPECT_EQ(DecodePayload(payload),
            "{\"heartbeats\":["
            "{\"agent\":\"agent \\\"quoted\\\"\",\"dates\":[\"2024-01-31\"]},"
            "{\"agent\":\"fire-cpp/12.0.0 fire-cpp-os/windows\","
            "\"dates\":[\"2024-03-08\",\"2024-03-09\"]}],"
            "\"version\":\"2\"}");
}

TEST(HeartbeatPayloadTest, DropsValuesLongerThan1024Characters) {
  StoredHeartbeats stored;
  for (int day = 1; day <= 30; ++day) {
    stored.heartbeats["fire-cpp/12.0.0"].push_back(
        "2024-01-" + std::string(day < 10 ? "0" : "") + std::to_string(day));
  }
  // A month of one agent is well under the limit.
  EXPECT_FALSE(EncodePayload(stored).empty());

  // An agent that does not compress, grown past the limit: values up to
  // 1024 characters are kept, longer ones dropped.
  std::mt19937 random(1);
  std::string agent(800, 'a');
  for (char& c : agent) c = static_cast<char>('a' + random() % 26);
  size_t longest = 0;
  bool dropped = false;
  while (agent.size() < 1000) {
    agent.push_back(static_cast<char>('a' + random() % 26));
    StoredHeartbeats grown = stored;
    grown.heartbeats[agent] = {"2024-01-01"};
    const std::string payload = EncodePayload(grown);
    dropped |= payload.empty();
    longest = std::max(longest, payload.size());
  }
  EXPECT_TRUE(dropped);
  EXPECT_LE(longest, kMaxPayloadLength);
  EXPECT_GE(longest, kMaxPayloadLength - 3);
}

}  // namespace
}  // namespace heartbeat
}  // namespace firebase
