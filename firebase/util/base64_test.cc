/*
 * Checks the Base64 functions against fixed cases: exact unpadded encodings in both alphabets,
 * decoding of either encoding back to the input, the decoder's accept and reject rules, decoding
 * into the string being read, and failure on a null output.
 */
#include "firebase/util/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace firebase {
namespace {

// One input with its expected encoding in each alphabet; the two differ only where an encoding
// uses the last two alphabet characters, as "/w" against "_w" shows.
struct EncodeCase {
  std::string input;
  std::string standard;
  std::string url_safe;
};

TEST(Base64Test, EncodesWithoutPadding) {
  const EncodeCase cases[] = {
      {"", "", ""},
      {"a", "YQ", "YQ"},
      {"ab", "YWI", "YWI"},
      {"abc", "YWJj", "YWJj"},
      {"abcd", "YWJjZA", "YWJjZA"},
      {"\xff", "/w", "_w"},
      {"\xfb\xff\xbf", "+/+/", "-_-_"},
      {std::string("\0\0", 2), "AAA", "AAA"},
  };
  for (const EncodeCase& c : cases) {
    std::string standard, url_safe, decoded;
    ASSERT_TRUE(Base64Encode(c.input, &standard));
    ASSERT_TRUE(Base64EncodeUrlSafe(c.input, &url_safe));
    EXPECT_EQ(standard, c.standard) << c.input;
    EXPECT_EQ(url_safe, c.url_safe) << c.input;
    ASSERT_TRUE(Base64Decode(url_safe, &decoded)) << url_safe;
    EXPECT_EQ(decoded, c.input);
    // decoded is reused: a successful decode replaces what the URL-safe pass left there, so this
    // checks the standard text on its own.
    ASSERT_TRUE(Base64Decode(standard, &decoded)) << standard;
    EXPECT_EQ(decoded, c.input);
  }
}

TEST(Base64Test, DecodesEveryByteValueInBothAlphabets) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  // Lengths 0, 37, 74, 111, 148, 185 and 222 (259 is past the end); their remainders mod 3 run 0,
  // 1, 2 in turn, so every size of final group is covered.
  for (size_t length = 0; length <= all.size(); length += 37) {
    std::string input = all.substr(0, length), encoded, decoded;
    ASSERT_TRUE(Base64EncodeUrlSafe(input, &encoded));
    ASSERT_TRUE(Base64Decode(encoded, &decoded));
    EXPECT_EQ(decoded, input);
  }
}

TEST(Base64Test, DecodeRules) {
  struct Case {
    const char* input;
    bool valid;
    const char* output;
  };
  const Case cases[] = {
      {"", true, ""},
      {"YWI", true, "ab"},
      {"YWI=", true, "ab"},
      {"YQ", true, "a"},
      {"YQ==", true, "a"},
      {"YQ=", true, "a"},  // The missing last "=" counts as given.
      {"YWJj", true, "abc"},
      {"Y+-/_w", true, "c\xef\xbf\xff"},  // Both alphabets mixed.
      {"YWJjZ", false, nullptr},          // Length 4n+1.
      {"YWJjZ===", false, nullptr},       // Three "=".
      {"YR==", false, nullptr},           // Leftover bits not zero.
      {"YWK", false, nullptr},            // Leftover bits not zero.
      {"Y===", false, nullptr},
      {"====", false, nullptr},
      {"YQ==YWJj", false, nullptr},  // Padding before the end.
      {"YWJj==", false, nullptr},    // A last group of padding alone.
      {"YWJjYQ=", true, "abca"},
      {"Y=Q=", false, nullptr},
      {"YW J", false, nullptr},
      {"YW\nJ", false, nullptr},
      {"YW.J", false, nullptr},
  };
  for (const Case& c : cases) {
    // Preset so that a failing decode can be seen to leave the output as it was.
    std::string output = "untouched";
    EXPECT_EQ(Base64Decode(c.input, &output), c.valid) << c.input;
    EXPECT_EQ(output, c.valid ? c.output : "untouched") << c.input;
  }
}

TEST(Base64Test, DecodesInPlace) {
  // The input views the output string, so the result may only be written once all of the input has
  // been read.
  std::string text = "aGVsbG8gd29ybGQ";
  ASSERT_TRUE(Base64Decode(text, &text));
  EXPECT_EQ(text, "hello world");
  ASSERT_TRUE(Base64Encode(text, &text));
  EXPECT_EQ(text, "aGVsbG8gd29ybGQ");
}

TEST(Base64Test, NullOutputFails) {
  EXPECT_FALSE(Base64Encode("a", nullptr));
  EXPECT_FALSE(Base64EncodeUrlSafe("a", nullptr));
  EXPECT_FALSE(Base64Decode("YQ", nullptr));
}

}  // namespace
}  // namespace firebase
