/*
 * Checks the strict UTF-16 conversion on null, empty, plain and supplementary text and on unpaired
 * surrogates, and the command-line split on quoting, escaped quotes and an argument that does not
 * convert.
 */
#include "host/command_line_win32.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(Utf8FromUtf16Test, ConvertsValidTextAndRefusesTheRest) {
  EXPECT_EQ(Utf8FromUtf16(nullptr), "");
  EXPECT_EQ(Utf8FromUtf16(L""), "");
  EXPECT_EQ(Utf8FromUtf16(L"x"), "x");
  // U+1F600 is a surrogate pair in UTF-16 and four bytes in UTF-8, so this shows that pairs are
  // joined, not converted half by half.
  EXPECT_EQ(Utf8FromUtf16(L"gr\u00fc\u00df \U0001F600"),
            "gr\xc3\xbc\xc3\x9f \xf0\x9f\x98\x80");
  const wchar_t lone_high[] = {L'a', 0xD800, L'b', 0};
  const wchar_t lone_low[] = {0xDC00, 0};
  EXPECT_EQ(Utf8FromUtf16(lone_high), "");
  EXPECT_EQ(Utf8FromUtf16(lone_low), "");
}

TEST(CommandLineTest, SplitsByTheWindowsRulesWithoutTheProgramName) {
  EXPECT_THAT(ArgumentsFromCommandLine(L"Marrowstanza.exe"), IsEmpty());
  // An empty quoted argument stays, as an empty string.
  EXPECT_THAT(ArgumentsFromCommandLine(L"Marrowstanza.exe \"\" x"),
              ElementsAre("", "x"));
  EXPECT_THAT(ArgumentsFromCommandLine(
                  L"\"C:\\Program Files\\M\\Marrowstanza.exe\" \"a b\" c\\\"d "
                  L"marrowstanza://open?x=1"),
              ElementsAre("a b", "c\"d", "marrowstanza://open?x=1"));
  // An argument that is not valid UTF-16 becomes empty; the next keeps its
  // place.
  std::wstring line = L"M.exe first ";
  // A lone high surrogate makes the second argument fail; it must come back as an empty string,
  // not vanish.
  line.push_back(wchar_t(0xD800));
  line += L" third";
  EXPECT_THAT(ArgumentsFromCommandLine(line.c_str()),
              ElementsAre("first", "", "third"));
}

}  // namespace
