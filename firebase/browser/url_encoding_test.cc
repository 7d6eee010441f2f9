/*
 * Checks QueryParameter: decoding, first match wins, a bare name, a fragment boundary, a short
 * escape, and a URL with no '?'.
 */
#include "firebase/browser/url_encoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace firebase {
namespace browser {
namespace {

TEST(UrlEncodingTest, QueryParameterOfAUrl) {
  EXPECT_EQ(QueryParameter("https://a/?x=1&y=a+b%21&z", "y"), "a b!");
  EXPECT_EQ(QueryParameter("https://a/?x=1&y=2&y=3", "y"), "2");
  EXPECT_EQ(QueryParameter("https://a/?x=1&z", "z"), "");
  EXPECT_EQ(QueryParameter("https://a/?x=1#y=2", "y"), std::nullopt);
  // "%4" has one digit after the '%', so it stays literal.
  EXPECT_EQ(QueryParameter("https://a/?x=%4", "x"), "%4");
  EXPECT_EQ(QueryParameter("https://a/y=2", "y"), std::nullopt);
}

}  // namespace
}  // namespace browser
}  // namespace firebase
