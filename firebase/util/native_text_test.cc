/*
 * Checks that valid UTF-8 passes through both conversions unchanged and that ill-formed UTF-8
 * fails in both, with the documented error text.
 */
#include "firebase/util/native_text.h"

#include <gtest/gtest.h>

#include <string>

namespace firebase {
namespace {

TEST(NativeTextTest, ValidUtf8RoundTrips) {
  for (std::string text :
       {std::string(""), std::string("plain"),
        std::string("gr\xc3\xbc\xc3\x9f"),
        std::string("\xe2\x82\xac \xf0\x9f\x98\x80"),
        std::string("nul\0inside", 10), std::string("\xf4\x8f\xbf\xbf")}) {
    std::string error;
    NativeString native = Utf8ToNative(text, &error);
    EXPECT_EQ(error, "");
    // The length is passed explicitly, so the case with a zero byte inside must come back whole,
    // all 10 bytes.
    EXPECT_EQ(NativeToUtf8(native.data(), native.size(), &error), text);
    EXPECT_EQ(error, "");
  }
}

// Each case breaks a different rule of IsValidUtf8: a stray or missing continuation byte, overlong
// forms, a surrogate, a value past U+10FFFF, and a byte never allowed.
TEST(NativeTextTest, InvalidUtf8FailsWithTheErrorText) {
  for (std::string bad : {
           std::string("\x80"),              // Stray continuation byte.
           std::string("\xc3"),              // Cut short.
           std::string("\xc0\xaf"),          // Overlong "/".
           std::string("\xe0\x80\xaf"),      // Overlong "/".
           std::string("\xed\xa0\x80"),      // Surrogate.
           std::string("\xf4\x90\x80\x80"),  // Above U+10FFFF.
           std::string("\xff"),
           std::string("ok\xe2\x82"),
       }) {
    std::string error;
    EXPECT_EQ(Utf8ToNative(bad, &error), NativeString());
    // The expected number is the value of EILSEQ, which this test takes to be 84.
    EXPECT_EQ(error, "Utf8ToNative failed with code 84");
    EXPECT_EQ(NativeToUtf8(bad.data(), bad.size(), &error), "");
    EXPECT_EQ(error, "NativeToUtf8 failed with code 84");
  }
  // No error text wanted: still an empty result, no crash.
  EXPECT_EQ(Utf8ToNative("\xff"), NativeString());
}

}  // namespace
}  // namespace firebase
