/*
 * Checks exact quoted forms for a Windows command line: blanks need only the surrounding quotes,
 * and backslashes double only before a quote, whether one inside the text or the closing one.
 */
#include "firebase/util/command_line_argument.h"

#include <gtest/gtest.h>

namespace firebase {
namespace {

TEST(CommandLineArgumentTest, QuotesSoThatWindowsReadsTheArgumentBack) {
  struct Case {
    std::wstring arg;
    std::wstring quoted;
  };
  const Case cases[] = {
      {L"", L"\"\""},
      {L"plain", L"\"plain\""},
      {L"two words", L"\"two words\""},
      {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
      {L"C:\\dir\\file", L"\"C:\\dir\\file\""},  // no quote follows: kept
      {L"C:\\dir\\", L"\"C:\\dir\\\\\""},        // before the closing quote
      {L"a\\\"b", L"\"a\\\\\\\"b\""},            // backslash, then a quote
      {L"https://x.example/?a=1&b=\"2\"",
       L"\"https://x.example/?a=1&b=\\\"2\\\"\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuoteCommandLineArgument(c.arg), c.quoted);
  }
}

}  // namespace
}  // namespace firebase
