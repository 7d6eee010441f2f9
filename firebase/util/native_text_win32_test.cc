/*
 * Checks the Windows conversions: exact UTF-8 and UTF-16 pairs round trip in both directions, and
 * ill-formed UTF-8 or lone UTF-16 surrogates fail with ERROR_NO_UNICODE_TRANSLATION in the error
 * text.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "firebase/util/native_text.h"

namespace firebase {
namespace {

TEST(NativeTextWin32Test, ValidTextRoundTrips) {
  struct Case {
    std::string utf8;
    std::wstring wide;
  };
  // U+1F600 becomes a surrogate pair in wchar_t, so the UTF-8 and wide lengths differ; the
  // zero-character row uses explicit lengths to keep all 10 characters.
  const Case cases[] = {
      {"", L""},
      {"plain", L"plain"},
      {"gr\xc3\xbc\xc3\x9f", L"gr\u00fc\u00df"},
      {"\xe2\x82\xac \xf0\x9f\x98\x80", L"\u20ac \U0001F600"},
      {std::string("nul\0inside", 10), std::wstring(L"nul\0inside", 10)},
      {"\xf4\x8f\xbf\xbf", L"\U0010FFFF"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(Utf8ToNative(c.utf8, &error), c.wide) << c.utf8;
    EXPECT_EQ(NativeToUtf8(c.wide.data(), c.wide.size(), &error), c.utf8);
    // error must still be empty after both calls, because a success never writes it.
    EXPECT_EQ(error, "");
  }
}

// Text that does not convert is refused, never replaced by U+FFFD: a path
// or a name changed behind the caller's back would be a different one.
TEST(NativeTextWin32Test, InvalidTextFailsWithTheErrorText) {
  for (std::string bad :
       {std::string("\x80"), std::string("\xc3"), std::string("\xc0\xaf"),
        std::string("\xed\xa0\x80"), std::string("\xf4\x90\x80\x80"),
        std::string("ok\xe2\x82")}) {
    std::string error;
    EXPECT_EQ(Utf8ToNative(bad, &error), NativeString());
    EXPECT_EQ(error, "Utf8ToNative failed with code " +
                         std::to_string(ERROR_NO_UNICODE_TRANSLATION));
  }
  // A high surrogate alone, and a low surrogate between two letters: neither has a partner.
  for (std::wstring bad : {std::wstring(1, wchar_t(0xD800)),
                           std::wstring(L"a") + wchar_t(0xDC00) + L"b"}) {
    std::string error;
    EXPECT_EQ(NativeToUtf8(bad.data(), bad.size(), &error), "");
    EXPECT_EQ(error, "NativeToUtf8 failed with code " +
                         std::to_string(ERROR_NO_UNICODE_TRANSLATION));
  }
  EXPECT_EQ(Utf8ToNative("\xff"), NativeString());  // No error wanted.
}

}  // namespace
}  // namespace firebase
