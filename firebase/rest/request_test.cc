/*
 * Unit tests for Request: its default values, the body reader's reads in pieces and its rewinds,
 * header checks with the log lines they write, and the completion flag. Each test builds its own
 * Request, so no state carries from one test to the next.
 */
#include "firebase/rest/request.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/log_capture.h"

namespace firebase {
namespace rest {
namespace {

TEST(RequestTest, Defaults) {
  Request request;
  EXPECT_EQ(request.url(), "");
  EXPECT_EQ(request.method(), "GET");
  EXPECT_EQ(request.GetPostFieldsSize(), 0);
  EXPECT_EQ(request.timeout_ms(), 300000);
  EXPECT_FALSE(request.stream_body());
  EXPECT_FALSE(request.verbose());
  EXPECT_FALSE(request.completed());
  std::string body = "stale";
  // The body starts as "stale", so the expected empty result shows that ReadAllBody replaces what
  // its output held rather than appending to it.
  EXPECT_TRUE(request.ReadAllBody(&body));
  EXPECT_EQ(body, "");
}

TEST(RequestTest, BodyIsReadInPiecesFromTheStart) {
  Request request;
  // The 200 bytes carry markers at both ends, so the first piece shows that reading starts at byte
  // 0 and the joined rest shows that it ends at the last byte.
  std::string text(200, 'x');
  text[0] = 'a';
  text[199] = 'z';
  request.set_post_fields(text.data(), text.size());
  EXPECT_EQ(request.GetPostFieldsSize(), 200);

  char piece[64];
  // It starts as true, so the check below shows that ReadBody itself sets it to false.
  bool abort = true;
  // 200 bytes in pieces of at most 64 come as 64, 64, 64 and 8. This read takes the first 64, and
  // the loop gets the other three and then 0.
  EXPECT_EQ(request.ReadBody(piece, sizeof(piece), &abort), 64u);
  EXPECT_FALSE(abort);
  EXPECT_EQ(piece[0], 'a');
  std::string rest;
  size_t count;
  while ((count = request.ReadBody(piece, sizeof(piece), &abort)) > 0) {
    rest.append(piece, count);
  }
  EXPECT_EQ(rest, text.substr(64));

  // Setting the body again rewinds the reader; bytes after a NUL count
  // only with an explicit size.
  request.set_post_fields("ab\0cd");
  std::string body;
  EXPECT_TRUE(request.ReadAllBody(&body));
  EXPECT_EQ(body, "ab");
  request.set_post_fields("ab\0cd", 5);
  // With the explicit size of 5, the NUL and the two bytes after it are part of the body.
  EXPECT_TRUE(request.ReadAllBody(&body));
  EXPECT_EQ(body, std::string("ab\0cd", 5));
}

TEST(RequestTest, HeadersFirstWinsAndUnsafeOnesAreDropped) {
  test::LogCapture log;
  Request request;
  request.add_header("X-Name", "first");
  request.add_header("X-Name", "second");
  // Names compare case sensitively, so "x-name" is a separate key and is stored.
  request.add_header("x-name", "lower");
  // The tab counts as a control character, so X-Tab is dropped like the CR and LF values.
  request.add_header("X-Tab", "a\tb");
  request.add_header("X-Inject", "v\r\nEvil: 1");
  request.add_header("X-Lf", "v\nEvil: 1");
  request.add_header("X-Del", "v\x7f");
  request.add_header("X-Empty", "");
  request.add_header("X-Null", nullptr);
  request.add_header("Bad Name", "v");
  request.add_header("Bad:Name", "v");
  request.add_header("Bad\r\nName", "v");
  request.add_header("", "v");
  request.add_header(nullptr, "v");
  // Bytes at or above 0x80 are not control characters, so this value is kept.
  request.add_header("X-Utf8", "gr\xc3\xbc\xc3\x9f");
  std::map<std::string, std::string> expected = {
      {"X-Name", "first"},
      {"x-name", "lower"},
      {"X-Utf8", "gr\xc3\xbc\xc3\x9f"}};
  EXPECT_EQ(request.headers(), expected);
  EXPECT_TRUE(log.Contains(
      kLogLevelError,
      "Dropped request header X-Inject: control character in its value"));
  // An empty value is logged at warning level, not at error level.
  EXPECT_TRUE(log.Contains(kLogLevelWarning,
                           "Dropped request header X-Empty: empty value"));
  // Five names fail: the ones with a space, a colon or CR LF, the empty name and the null name.
  EXPECT_EQ(log.Count(kLogLevelError,
                      "Dropped a request header with an invalid name"),
            5);
  // The value itself is never logged: it may be a credential.
  EXPECT_FALSE(log.ContainsFragment("Evil"));
}

TEST(RequestTest, MarkingSetsCompleted) {
  Request request;
  request.MarkCompleted();
  EXPECT_TRUE(request.completed());
  // MarkFailed after MarkCompleted clears the flag again.
  request.MarkFailed();
  EXPECT_FALSE(request.completed());
}

}  // namespace
}  // namespace rest
}  // namespace firebase
