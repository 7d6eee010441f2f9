/*
 * Unit tests for Response: how header lines are parsed, which status-line forms are accepted, how
 * "Date" sets server_time, the completion flags, the joining of body pieces and the body size cap.
 * Each test feeds a fresh Response.
 */
#include "firebase/rest/response.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "testing/log_capture.h"

namespace firebase {
namespace rest {
namespace {

// Passes the line with its explicit length and checks that ProcessHeader returns true, as it does
// for every line.
void Feed(Response* response, const std::string& line) {
  EXPECT_TRUE(response->ProcessHeader(line.data(), line.size()));
}

TEST(ResponseTest, HeaderLinesAreTrimmedAndFirstValueWins) {
  Response response;
  Feed(&response, "HTTP/1.1 200 OK\r\n");
  // Blanks are trimmed from both ends of the name and of the value; the double space inside the
  // value is kept.
  Feed(&response, " \tX-Padded \t:  a value  with blanks \t\r\n");
  Feed(&response, "X-Repeated: first\r\n");
  Feed(&response, "X-Repeated: second\r\n");
  // A value made only of blanks is stored as an empty string and still counts as a header.
  Feed(&response, "X-Empty:   \r\n");
  Feed(&response, "X-Colons: a:b:c\r\n");
  // This line has no status, no colon and is not a blank line, so it is ignored.
  Feed(&response, "no colon and no status\r\n");
  EXPECT_FALSE(response.header_completed());
  Feed(&response, "\r\n");
  EXPECT_TRUE(response.header_completed());

  EXPECT_STREQ(response.GetHeader("X-Padded"), "a value  with blanks");
  EXPECT_STREQ(response.GetHeader("X-Repeated"), "first");
  EXPECT_STREQ(response.GetHeader("X-Empty"), "");
  EXPECT_STREQ(response.GetHeader("X-Colons"), "a:b:c");
  EXPECT_EQ(response.GetHeader("x-padded"), nullptr);  // Case-sensitive.
  EXPECT_EQ(response.GetHeader(nullptr), nullptr);
  // The four headers are X-Padded, X-Repeated, X-Empty and X-Colons. The second X-Repeated and the
  // colonless line add nothing.
  EXPECT_EQ(response.headers().size(), 4u);
  EXPECT_EQ(response.status(), 200);
}

TEST(ResponseTest, StatusLines) {
  struct Case {
    const char* line;
    int status;  // 0: not a status line.
  };
  const Case cases[] = {
      {"HTTP/1.1 200 OK\r\n", 200},
      {"HTTP/1.1 200\r\n", 200},  // No reason phrase.
      {"HTTP/1.0 404 Not Found\r\n", 404},
      {"HTTP/2 503 \r\n", 503},
      {"HTTP/1.1 302 Found", 302},
      // A colon in the reason phrase does not make it a header.
      {"HTTP/1.1 500 Internal: Server Error\r\n", 500},
      {"HTTP/1.1 401 Unauthorized:\r\n", 401},
      {"HTTP/1.1 200OK\r\n", 0},
      {"HTTP/1.1\r\n", 0},
      {"HTTP/x.1 200 OK\r\n", 0},
      {"HTTP/1. 200 OK\r\n", 0},
      {"http/1.1 200 OK\r\n", 0},
      {"HTTP/1.1 abc\r\n", 0},
      {"XHTTP/1.1 200 OK\r\n", 0},
      {"HTTP/1.1 99999999999999999999 OK\r\n", 0},
  };
  // Each case uses a new Response, so a status from an earlier case cannot carry over. The
  // failures come from different steps: "HTTP/1. " has no digit after the dot, "abc" has no status
  // digits, and the 20-digit status goes past the digit cap.
  for (const Case& c : cases) {
    Response response;
    Feed(&response, c.line);
    EXPECT_EQ(response.status(), c.status) << c.line;
  }
}

TEST(ResponseTest, LaterStatusLineWins) {
  Response response;
  // The interim status is set first and then overwritten by the final one.
  Feed(&response, "HTTP/1.1 100 Continue\r\n");
  Feed(&response, "\r\n");
  Feed(&response, "HTTP/1.1 200 OK\r\n");
  Feed(&response, "\r\n");
  EXPECT_EQ(response.status(), 200);
}

TEST(ResponseTest, DateHeaderSetsServerTimeOnlyUnderItsExactName) {
  Response response;
  // The lowercase name is stored as a header, but only the exact name "Date" sets server_time.
  Feed(&response, "date: Sun, 06 Nov 1994 08:49:37 GMT\r\n");
  EXPECT_EQ(response.server_time(), 0);
  Feed(&response, "Date: Sun, 06 Nov 1994 08:49:37 GMT\r\n");
  EXPECT_EQ(response.server_time(), 784111777);
  // A repeated name is not inserted, so the time from the first "Date" line stays.
  Feed(&response, "Date: Mon, 07 Nov 1994 08:49:37 GMT\r\n");  // Repeated.
  EXPECT_EQ(response.server_time(), 784111777);
  // "date" finds the value stored under the lowercase name by the first line.
  EXPECT_STREQ(response.GetHeader("date"), "Sun, 06 Nov 1994 08:49:37 GMT");
  // MarkCompleted keeps a server_time above 0, so the time from the header survives.
  response.MarkCompleted();
  EXPECT_EQ(response.server_time(), 784111777);

  Response unparsable;
  Feed(&unparsable, "Date: not a date\r\n");
  EXPECT_EQ(unparsable.server_time(), 0);
}

TEST(ResponseTest, CompletionWithoutDateUsesTheLocalTime) {
  Response response;
  // The call is placed between two clock reads, so server_time must fall inside that range.
  int64_t before = std::time(nullptr);
  response.MarkCompleted();
  EXPECT_GE(response.server_time(), before);
  EXPECT_LE(response.server_time(), std::time(nullptr));
  EXPECT_TRUE(response.header_completed());
  EXPECT_TRUE(response.body_completed());
  EXPECT_EQ(response.body(), "");
  response.MarkFailed();
  EXPECT_FALSE(response.header_completed());
  EXPECT_FALSE(response.body_completed());
}

TEST(ResponseTest, BodyChunksAreJoinedOnce) {
  Response response;
  EXPECT_TRUE(response.ProcessBody("abc", 3));
  // A zero-length piece is accepted and adds nothing to the body.
  EXPECT_TRUE(response.ProcessBody("", 0));
  // Lengths are explicit, so the NUL inside this piece is kept.
  EXPECT_TRUE(response.ProcessBody("de\0f", 4));
  const char* data;
  size_t size;
  response.GetBody(&data, &size);
  EXPECT_EQ(std::string(data, size), std::string("abcde\0f", 7));
  const char* again;
  response.GetBody(&again, &size);
  // The pointer is compared: with no new pieces the body is not joined again.
  EXPECT_EQ(again, data);  // Not rebuilt.
  EXPECT_TRUE(response.ProcessBody("g", 1));
  // The new piece is appended to the joined body, giving 8 bytes.
  EXPECT_EQ(response.body(), std::string("abcde\0fg", 8));
}

TEST(ResponseTest, BodyIsCappedAtTenMebibytes) {
  test::LogCapture log;
  Response response;
  std::string mebibyte(1024 * 1024, 'x');
  // Ten pieces of 1 MiB make exactly kMaxBodySize, and all are accepted, so the limit includes its
  // own value.
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(response.ProcessBody(mebibyte.data(), mebibyte.size()));
  }
  EXPECT_FALSE(response.ProcessBody("y", 1));
  EXPECT_TRUE(log.Contains(kLogLevelError,
                           "Response body exceeds 10485760 bytes; transfer "
                           "ended"));
  // The rejected byte is not stored, so the body stays at the cap.
  EXPECT_EQ(response.body().size(), Response::kMaxBodySize);
}

}  // namespace
}  // namespace rest
}  // namespace firebase
