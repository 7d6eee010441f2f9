#include "interface/relay_protocol.h"

#include <gtest/gtest.h>

namespace relay {
namespace {

TEST(RelayProtocolTest, FramesComeBackWholeHoweverTheBytesArrive) {
  Frame message{Kind::kMessage, 7, "dev.flutter.pigeon.X.y", {0x0c, 0x00}};
  Frame empty{Kind::kReply, 7, "", {}};
  std::vector<uint8_t> stream = Encode(message);
  std::vector<uint8_t> second = Encode(empty);
  stream.insert(stream.end(), second.begin(), second.end());
  // Byte by byte: nothing until a frame is complete, then exactly it.
  std::vector<uint8_t> buffer;
  std::vector<Frame> frames;
  for (uint8_t byte : stream) {
    buffer.push_back(byte);
    ASSERT_EQ(Decode(&buffer, &frames), std::nullopt);
  }
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].kind, Kind::kMessage);
  EXPECT_EQ(frames[0].id, 7u);
  EXPECT_EQ(frames[0].channel, message.channel);
  EXPECT_EQ(frames[0].payload, message.payload);
  EXPECT_EQ(frames[1].kind, Kind::kReply);
  EXPECT_TRUE(frames[1].payload.empty());
  EXPECT_TRUE(buffer.empty());
}

TEST(RelayProtocolTest, BytesThatAreNoFramesAreRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"larger than 16 MiB", {0x01, 0x00, 0x00, 0x01, 1}},
      {"shorter than its fixed fields", {0x03, 0, 0, 0, 1, 2, 3}},
      {"channel past the end", {0x07, 0, 0, 0, 1, 0, 0, 0, 0, 0x09, 0}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> buffer = c.bytes;
    std::vector<Frame> frames;
    EXPECT_NE(Decode(&buffer, &frames), std::nullopt) << c.what;
    EXPECT_TRUE(frames.empty()) << c.what;
  }
}

}  // namespace
}  // namespace relay
