/*
 * Tests TestHttpServer end to end: it scripts a fixed reply for POST /a and a handler for GET
 * /echo, sends three requests through a cpp-httplib client, then checks both the replies and the
 * server's record of the requests. Every request is recorded in arrival order, including one that
 * matched nothing.
 */
#include "testing/test_http_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

namespace firebase {
namespace test {
namespace {

TEST(TestHttpServerTest, RecordsRequestsAndAnswersByMethodAndPath) {
  TestHttpServer server(2);
  HttpReply reply;
  reply.status = 202;
  reply.body = "scripted";
  reply.headers = {{"X-One", "1"}};
  server.SetReply("POST", "/a", reply);
  server.SetHandler("GET", "/echo", [](const HttpRequestRecord& request) {
    HttpReply echo;
    // The reply body is the recorded query, so the client sees "q=z": the text after '?', without
    // the '?'.
    echo.body = request.query;
    return echo;
  });

  httplib::Client client("127.0.0.1", server.port());
  auto posted =
      client.Post("/a?x=1&y=%20", {{"X-Custom", "v"}}, "body!", "text/plain");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 202);
  EXPECT_EQ(posted->body, "scripted");
  EXPECT_EQ(posted->get_header_value("X-One"), "1");
  auto echoed = client.Get("/echo?q=z");
  ASSERT_TRUE(echoed);
  EXPECT_EQ(echoed->body, "q=z");
  auto missing = client.Get("/a");  // Scripted for POST only.
  ASSERT_TRUE(missing);
  // A path scripted for one method gets 404 for any other method.
  EXPECT_EQ(missing->status, 404);

  std::vector<HttpRequestRecord> requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/a");
  // The query is kept as sent: "%20" is not decoded.
  EXPECT_EQ(requests[0].query, "x=1&y=%20");
  EXPECT_EQ(requests[0].body, "body!");
  // Looking up "x-custom" finds the header sent as "X-Custom", so the name lookup ignores case.
  ASSERT_NE(requests[0].header("x-custom"), nullptr);
  EXPECT_EQ(*requests[0].header("x-custom"), "v");
  EXPECT_EQ(requests[0].header("X-Absent"), nullptr);
  EXPECT_EQ(requests[2].method, "GET");
  server.ClearRequests();
  EXPECT_EQ(server.request_count(), 0u);
}

}  // namespace
}  // namespace test
}  // namespace firebase
