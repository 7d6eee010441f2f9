/*
 * Checks the gzip framing byte for byte: the fixed header, the trailer's CRC-32 and length, round
 * trips through a test decompressor, and the capacities at which compression must fail.
 */
#include "firebase/util/gzip.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

#include "testing/gunzip.h"

namespace firebase {
namespace {

const std::string kHeader("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff", 10);

// Decompresses for comparison; a failed decompression is recorded through EXPECT_TRUE instead of
// stopping the test.
std::string Gunzip(const std::string& data) {
  std::string out;
  EXPECT_TRUE(test::Gunzip(data, &out));
  return out;
}

TEST(GzipTest, EmptyInputIsTwentyBytes) {
  std::string out;
  ASSERT_TRUE(GzipCompress("", &out));
  // 10 header bytes, a 2-byte deflate stream for no input, and an 8-byte trailer whose CRC and
  // length are both zero: 20 bytes.
  EXPECT_EQ(out, kHeader + std::string("\x03\x00", 2) + std::string(8, '\0'));
}

TEST(GzipTest, FramesARawDeflateStream) {
  std::string input = "hello hello hello hello";
  std::string out;
  ASSERT_TRUE(GzipCompress(input, &out));
  EXPECT_EQ(out.substr(0, 10), kHeader);
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(input.data()),
                    static_cast<uInt>(input.size()));
  std::string trailer = out.substr(out.size() - 8);
  auto byte = [&](int i) {
    return static_cast<uint32_t>(static_cast<unsigned char>(trailer[i]));
  };
  EXPECT_EQ(byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24, crc);
  EXPECT_EQ(byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24,
            input.size());
  EXPECT_EQ(Gunzip(out), input);
}

TEST(GzipTest, IncompressibleInputFitsTheDefaultCapacity) {
  std::mt19937 random(7);
  // The default capacity for these sizes is 41, 140 and 70110 bytes; random bytes barely compress,
  // so this tests that margin.
  for (size_t size : {1u, 100u, 70000u}) {
    std::string input(size, '\0');
    for (char& c : input) c = static_cast<char>(random());
    std::string out;
    ASSERT_TRUE(GzipCompress(input, &out)) << size;
    EXPECT_EQ(Gunzip(out), input);
  }
}

TEST(GzipTest, TooSmallCapacityFailsAndLeavesOutput) {
  std::string out = "untouched";
  EXPECT_FALSE(GzipCompress("abc", 10, &out));  // Header alone does not fit.
  EXPECT_FALSE(GzipCompress("abc", 14, &out));  // No room for the stream.
  // Room for header and stream (5 bytes) but not the whole trailer.
  EXPECT_FALSE(GzipCompress("abc", 10 + 5 + 7, &out));
  EXPECT_EQ(out, "untouched");
  // 23 bytes is exactly header, 5-byte stream and trailer, so the output fills the capacity with
  // nothing cut off.
  EXPECT_TRUE(GzipCompress("abc", 10 + 5 + 8, &out));
  EXPECT_EQ(Gunzip(out), "abc");
}

}  // namespace
}  // namespace firebase
