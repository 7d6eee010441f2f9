#include "firebase/rest/transport_curl.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "firebase/rest/curl_transfer.h"
#include "firebase/rest/response_json.h"
#include "firebase/rest/test_record.fbs.inc.h"
#include "firebase/rest/test_record_generated.h"
#include "testing/log_capture.h"
#include "testing/test_http_server.h"

namespace firebase {
namespace rest {
namespace {

using firebase::test::HttpReply;
using firebase::test::HttpRequestRecord;
using firebase::test::TestHttpServer;

// A server handler that holds its reply until the test opens the gate.
// Handlers share it (std::shared_ptr): they may still be leaving Wait when
// the test is done with it.
class Gate {
 public:
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    opened_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

// Opens the gates when the test leaves, also on a failed assertion, so
// that no server worker stays held.
class OpenOnExit {
 public:
  explicit OpenOnExit(std::vector<std::shared_ptr<Gate>> gates)
      : gates_(std::move(gates)) {}
  ~OpenOnExit() {
    for (auto& gate : gates_) gate->Open();
  }

 private:
  std::vector<std::shared_ptr<Gate>> gates_;
};

class TransportCurlTest : public ::testing::Test {
 protected:
  void SetUp() override { InitTransportCurl(); }
  // The layer goes first: closing its connections frees the server's
  // workers.
  void TearDown() override { CleanupTransportCurl(); }

  void Perform(Request* request, Response* response) {
    TransportCurl transport;
    transport.Perform(request, response);
  }

  void ExpectFailed(const Request& request, const Response& response,
                    int status) {
    EXPECT_EQ(response.status(), status);
    EXPECT_FALSE(request.completed());
    EXPECT_FALSE(response.header_completed());
    EXPECT_FALSE(response.body_completed());
  }

  // Waits (bounded) until the server has received `count` requests.
  bool WaitForRequests(size_t count) {
    for (int i = 0; i < 1000 && server_.request_count() < count; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return server_.request_count() >= count;
  }

  TestHttpServer server_;
};

TEST_F(TransportCurlTest, MethodsAndBodies) {
  struct Case {
    const char* method;
    const char* body;
    bool stream;
    const char* sent_method;
  };
  const Case cases[] = {
      {"POST", "{\"a\":1}", false, "POST"},
      {"post", "lower case", false, "POST"},
      {"POST", "", false, "POST"},
      {"POST", "streamed body", true, "POST"},
      {"DELETE", "", false, "DELETE"},
      // Transports hand their easy handles on: nothing of the DELETE, nor
      // of the bodies before, may stick to the next request.
      {"GET", "", false, "GET"},
      {"delete", "", false, "DELETE"},
      {"PUT", "put body", false, "PUT"},
      {"patch", "patch body", false, "PATCH"},
  };
  HttpReply reply;
  reply.status = 201;
  reply.body = "reply body";
  reply.headers = {{"X-Reply", "  padded  "}};
  for (const char* method : {"GET", "POST", "DELETE", "PUT", "PATCH"}) {
    server_.SetReply(method, "/m", reply);
  }
  for (const Case& c : cases) {
    server_.ClearRequests();
    Request request;
    request.set_url(server_.Url("/m?q=1").c_str());
    request.set_method(c.method);
    request.set_stream_body(c.stream);
    request.set_post_fields(c.body);
    Response response;
    Perform(&request, &response);

    EXPECT_TRUE(request.completed()) << c.method;
    EXPECT_EQ(response.status(), 201) << c.method;
    EXPECT_TRUE(response.header_completed());
    EXPECT_TRUE(response.body_completed());
    EXPECT_EQ(response.body(), "reply body");
    EXPECT_STREQ(response.GetHeader("X-Reply"), "padded");
    EXPECT_EQ(response.sdk_error_code(), 0);
    std::vector<HttpRequestRecord> received = server_.requests();
    ASSERT_EQ(received.size(), 1u) << c.method;
    EXPECT_EQ(received[0].method, c.sent_method);
    EXPECT_EQ(received[0].path, "/m");
    EXPECT_EQ(received[0].query, "q=1");
    EXPECT_EQ(received[0].body, c.body) << c.method;
    if (std::string(c.sent_method) == "POST") {
      // A known size, never a chunked upload.
      ASSERT_NE(received[0].header("Content-Length"), nullptr);
      EXPECT_EQ(*received[0].header("Content-Length"),
                std::to_string(std::string(c.body).size()));
      EXPECT_EQ(received[0].header("Transfer-Encoding"), nullptr);
    }
  }
}

TEST_F(TransportCurlTest, HeaderLinesHaveNoBlankAfterTheColon) {
  Request request;
  request.add_header("X-B", "two words");
  request.add_header("X-A", "one");
  request.add_header("Content-Type", "application/json");
  EXPECT_EQ(internal::HeaderLines(request),
            (std::vector<std::string>{"Content-Type:application/json",
                                      "X-A:one", "X-B:two words"}));
  request.set_method("post");
  request.set_stream_body(true);
  EXPECT_EQ(internal::HeaderLines(request).size(), 3u);  // Size is known.

  server_.SetReply("GET", "/h", HttpReply());
  request.set_method("GET");
  request.set_url(server_.Url("/h").c_str());
  Response response;
  Perform(&request, &response);
  std::vector<HttpRequestRecord> received = server_.requests();
  ASSERT_EQ(received.size(), 1u);
  ASSERT_NE(received[0].header("x-b"), nullptr);
  EXPECT_EQ(*received[0].header("x-b"), "two words");
  EXPECT_EQ(*received[0].header("X-A"), "one");
}

TEST_F(TransportCurlTest, ContinueThenOkEndsWithTheFinalStatus) {
  server_.SetReply("POST", "/c", HttpReply{.status = 200, .body = "done"});
  Request request;
  request.set_url(server_.Url("/c").c_str());
  request.set_method("POST");
  request.add_header("Expect", "100-continue");
  request.set_post_fields("payload");
  Response response;
  Perform(&request, &response);
  EXPECT_EQ(response.status(), 200);
  EXPECT_EQ(response.body(), "done");
  EXPECT_EQ(server_.requests().at(0).body, "payload");
}

TEST_F(TransportCurlTest, DateHeaderGivesTheServerTime) {
  HttpReply reply;
  reply.headers = {{"Date", "Wed, 21 Oct 2015 07:28:00 GMT"}};
  server_.SetReply("GET", "/d", reply);
  Request request;
  request.set_url(server_.Url("/d").c_str());
  Response response;
  Perform(&request, &response);
  EXPECT_EQ(response.status(), 200);
  EXPECT_EQ(response.server_time(), 1445412480);
}

TEST_F(TransportCurlTest, TimeoutIs408WithBothSidesFailed) {
  test::LogCapture log;
  server_.SetReply("GET", "/slow", HttpReply{.body = "late", .delay_ms = 5000});
  Request request;
  request.set_url(server_.Url("/slow").c_str());
  request.set_timeout_ms(200);
  Response response;
  Perform(&request, &response);
  ExpectFailed(request, response, 408);
  EXPECT_EQ(response.sdk_error_code(), CURLE_OPERATION_TIMEDOUT);
  EXPECT_TRUE(
      log.ContainsFragment("HTTP transfer failed with error code (28)"));
}

// libcurl reads a limit of 0 as none: a limit of 0 or less must still
// end the transfer rather than let the caller wait for ever.
TEST_F(TransportCurlTest, ALimitOfZeroOrLessStillTimesOut) {
  server_.SetReply("GET", "/slow", HttpReply{.body = "late", .delay_ms = 3000});
  for (int64_t limit : {int64_t{0}, int64_t{-5}}) {
    Request request;
    request.set_url(server_.Url("/slow").c_str());
    request.set_timeout_ms(limit);
    Response response;
    Perform(&request, &response);
    ExpectFailed(request, response, 408);
  }
}

TEST_F(TransportCurlTest, UnsettableUrlIs204WithTheLibraryCode) {
  test::LogCapture log;
  Request request;
  // Longer than libcurl takes for any string option.
  request.set_url(("http://127.0.0.1/" + std::string(9000000, 'a')).c_str());
  Response response;
  Perform(&request, &response);
  ExpectFailed(request, response, 204);
  EXPECT_EQ(response.sdk_error_code(), CURLE_BAD_FUNCTION_ARGUMENT);
  EXPECT_TRUE(
      log.ContainsFragment("failed to set http url with error code (43)"));
  EXPECT_TRUE(log.messages(kLogLevelAssert).empty());
}

TEST_F(TransportCurlTest, TransfersLibcurlEndsWithAnErrorFail) {
  std::string big(Response::kMaxBodySize + 1, 'b');
  struct Case {
    const char* name;
    HttpReply reply;
    int sdk_error_code;
  };
  const Case cases[] = {
      {"after headers", HttpReply{.body = "0123456789", .drop_after_bytes = 0},
       CURLE_PARTIAL_FILE},
      {"partial body", HttpReply{.body = "0123456789", .drop_after_bytes = 4},
       CURLE_PARTIAL_FILE},
      {"partial chunks",
       HttpReply{.body = std::string(100, 'c'),
                 .chunked = true,
                 .drop_after_bytes = 32},
       CURLE_PARTIAL_FILE},
      {"body over the cap", HttpReply{.body = big}, CURLE_WRITE_ERROR},
  };
  for (const Case& c : cases) {
    test::LogCapture log;
    server_.SetReply("GET", "/e", c.reply);
    Request request;
    request.set_url(server_.Url("/e").c_str());
    Response response;
    Perform(&request, &response);
    ExpectFailed(request, response, 0);
    EXPECT_EQ(response.sdk_error_code(), c.sdk_error_code) << c.name;
  }

  // Nobody listens on a port just released.
  int closed_port;
  {
    TestHttpServer other(1);
    closed_port = other.port();
  }
  Request request;
  request.set_url(
      ("http://127.0.0.1:" + std::to_string(closed_port) + "/").c_str());
  Response response;
  Perform(&request, &response);
  ExpectFailed(request, response, 0);
  EXPECT_EQ(response.sdk_error_code(), CURLE_COULDNT_CONNECT);
}

TEST_F(TransportCurlTest, ChunkedAndLargestBodiesArrive) {
  std::string text(Response::kMaxBodySize, 'x');
  text[12345] = 'y';
  server_.SetReply(
      "GET", "/chunked",
      HttpReply{
          .body = text.substr(0, 1000), .chunked = true, .chunk_size = 7});
  server_.SetReply("GET", "/largest", HttpReply{.body = text});
  for (const char* path : {"/chunked", "/largest"}) {
    Request request;
    request.set_url(server_.Url(path).c_str());
    Response response;
    Perform(&request, &response);
    EXPECT_EQ(response.status(), 200) << path;
    EXPECT_EQ(response.body(),
              std::string(path) == "/chunked" ? text.substr(0, 1000) : text);
  }
}

TEST_F(TransportCurlTest, JsonResponseIsParsedBeforeTheCallerWakes) {
  using TestResponse =
      ResponseJson<test_schema::TestRecord, test_schema::TestRecordT>;
  server_.SetReply("POST", "/json",
                   HttpReply{.body = "{\"name\": \"n\", \"count\": \"42\"}"});
  server_.SetReply(
      "POST", "/cut",
      HttpReply{.body = "{\"name\": \"n\"}", .drop_after_bytes = 5});
  Request request;
  request.set_method("POST");
  request.set_url(server_.Url("/json").c_str());
  TestResponse response(kTestRecordSchema);
  Perform(&request, &response);
  EXPECT_EQ(response.application_data()->name, "n");
  EXPECT_EQ(response.application_data()->count, 42);

  // Cut off after "HTTP/1.1 200": no success, no record.
  test::LogCapture log;
  request.set_url(server_.Url("/cut").c_str());
  TestResponse cut(kTestRecordSchema);
  Perform(&request, &cut);
  ExpectFailed(request, cut, 0);
  EXPECT_EQ(cut.application_data()->name, "");
}

// A GET of `url` through a transport of its own on another thread: the
// body, or "incomplete".
std::future<std::string> GetOnAnotherThread(const std::string& url) {
  return std::async(std::launch::async, [url] {
    TransportCurl transport;
    Request request;
    request.set_url(url.c_str());
    Response response;
    transport.Perform(&request, &response);
    if (!response.body_completed()) return std::string("incomplete");
    return std::string(response.body());
  });
}

// Each caller blocks until its own transfer ends, whatever the others do:
// the server holds every reply until the test opens that reply's gate, and
// opens them in reverse order.
void RunCallers(TestHttpServer* server, int callers) {
  std::vector<std::shared_ptr<Gate>> gates;
  for (int i = 0; i < callers; ++i) {
    gates.push_back(std::make_shared<Gate>());
    std::shared_ptr<Gate> gate = gates.back();
    std::string path = "/caller" + std::to_string(i);
    server->SetHandler("GET", path, [gate, path](const HttpRequestRecord&) {
      gate->Wait();
      return HttpReply{.body = path};
    });
  }
  std::vector<std::future<std::string>> results;
  // Declared after the callers, so that it opens the gates before their
  // futures wait for them.
  OpenOnExit open_on_exit(gates);
  for (int i = 0; i < callers; ++i) {
    std::string url = server->Url("/caller" + std::to_string(i));
    results.push_back(GetOnAnotherThread(url));
  }
  for (int i = callers - 1; i >= 0; --i) {
    for (int k = 0; k < i; ++k) {
      EXPECT_EQ(results[k].wait_for(std::chrono::milliseconds(0)),
                std::future_status::timeout)
          << "caller " << k << " returned while its reply was held";
    }
    gates[i]->Open();
    EXPECT_EQ(results[i].get(), "/caller" + std::to_string(i));
  }
}

TEST_F(TransportCurlTest, TwoCallersEachWakeForTheirOwnTransfer) {
  RunCallers(&server_, 2);
}

TEST_F(TransportCurlTest, EightCallersEachWakeForTheirOwnTransfer) {
  RunCallers(&server_, 8);
}

// Waiting callers take turns driving the shared multi handle. The first
// caller here drives it while the others queue behind; its transfer ends
// first, and the others' must still end, each when its reply comes.
TEST_F(TransportCurlTest, TransfersEndAfterTheFirstCallerHasReturned) {
  constexpr int kCallers = 4;
  std::vector<std::shared_ptr<Gate>> gates;
  for (int i = 0; i < kCallers; ++i) {
    gates.push_back(std::make_shared<Gate>());
    std::shared_ptr<Gate> gate = gates.back();
    std::string path = "/turn" + std::to_string(i);
    server_.SetHandler("GET", path, [gate, path](const HttpRequestRecord&) {
      gate->Wait();
      return HttpReply{.body = path};
    });
  }
  std::vector<std::future<std::string>> results;
  OpenOnExit open_on_exit(gates);
  for (int i = 0; i < kCallers; ++i) {
    std::string url = server_.Url("/turn" + std::to_string(i));
    results.push_back(GetOnAnotherThread(url));
    // One after another, so that the first caller is the one in charge.
    ASSERT_TRUE(WaitForRequests(i + 1));
  }
  for (int i = 0; i < kCallers; ++i) {
    gates[i]->Open();
    EXPECT_EQ(results[i].get(), "/turn" + std::to_string(i));
    for (int k = i + 1; k < kCallers; ++k) {
      EXPECT_EQ(results[k].wait_for(std::chrono::milliseconds(0)),
                std::future_status::timeout)
          << "caller " << k << " returned while its reply was held";
    }
  }
}

// A caller whose transfer times out while another caller drives the multi
// handle (its reply held) still ends on time with 408.
TEST_F(TransportCurlTest, TimeoutEndsWhileAnotherCallerIsInCharge) {
  auto gate = std::make_shared<Gate>();
  server_.SetHandler("GET", "/held", [gate](const HttpRequestRecord&) {
    gate->Wait();
    return HttpReply{.body = "held"};
  });
  OpenOnExit open_on_exit({gate});
  std::string url = server_.Url("/held");
  std::future<std::string> first = GetOnAnotherThread(url);
  ASSERT_TRUE(WaitForRequests(1));
  Request request;
  request.set_url(url.c_str());
  request.set_timeout_ms(200);
  Response response;
  Perform(&request, &response);
  ExpectFailed(request, response, 408);
  EXPECT_EQ(first.wait_for(std::chrono::milliseconds(0)),
            std::future_status::timeout);
  gate->Open();
  EXPECT_EQ(first.get(), "held");
}

// The caller in charge leaves once its own reply comes; the timer of a
// transfer still waiting (its reply held past its limit) must then be
// watched by the caller left, which ends with 408 on time rather than
// sleeping until a reply that never comes.
TEST_F(TransportCurlTest, TimeoutEndsAfterTheCallerInChargeHasLeft) {
  auto first_gate = std::make_shared<Gate>();
  auto second_gate = std::make_shared<Gate>();
  server_.SetHandler("GET", "/first", [first_gate](const HttpRequestRecord&) {
    first_gate->Wait();
    return HttpReply{.body = "first"};
  });
  server_.SetHandler("GET", "/second", [second_gate](const HttpRequestRecord&) {
    second_gate->Wait();
    return HttpReply{.body = "second"};
  });
  OpenOnExit open_on_exit({first_gate, second_gate});
  std::future<std::string> first = GetOnAnotherThread(server_.Url("/first"));
  ASSERT_TRUE(WaitForRequests(1));
  Request request;
  std::string second_url = server_.Url("/second");
  request.set_url(second_url.c_str());
  request.set_timeout_ms(400);
  Response response;
  std::future<void> second =
      std::async(std::launch::async, [&] { Perform(&request, &response); });
  ASSERT_TRUE(WaitForRequests(2));
  first_gate->Open();
  EXPECT_EQ(first.get(), "first");
  ASSERT_EQ(second.wait_for(std::chrono::seconds(10)),
            std::future_status::ready);
  ExpectFailed(request, response, 408);
}

TEST_F(TransportCurlTest, InitTwiceReleaseOnceKeepsTheThread) {
  server_.SetReply("GET", "/", HttpReply{.body = "up"});
  InitTransportCurl();
  CleanupTransportCurl();
  Request request;
  request.set_url(server_.Url("/").c_str());
  Response response;
  Perform(&request, &response);
  EXPECT_EQ(response.body(), "up");

  // The last release stops it: transfers then fail at once as cancelled.
  test::LogCapture log;
  CleanupTransportCurl();
  Response after;
  Perform(&request, &after);
  ExpectFailed(request, after, 204);
  EXPECT_TRUE(log.Contains(kLogLevelError,
                           "HTTP transport used while not initialized"));
  EXPECT_EQ(server_.request_count(), 1u);
  InitTransportCurl();  // For TearDown.
}

TEST_F(TransportCurlTest, ShutdownCancelsRunningAndQueuedTransfers) {
  auto gate = std::make_shared<Gate>();
  server_.SetHandler("GET", "/held", [gate](const HttpRequestRecord&) {
    gate->Wait();
    return HttpReply();
  });
  constexpr int kCallers = 4;
  std::vector<std::future<std::pair<int, bool>>> results;
  OpenOnExit open_on_exit({gate});
  for (int i = 0; i < kCallers; ++i) {
    std::string url = server_.Url("/held");
    results.push_back(std::async(std::launch::async, [url] {
      TransportCurl transport;
      Request request;
      request.set_url(url.c_str());
      Response response;
      transport.Perform(&request, &response);
      return std::make_pair(response.status(),
                            request.completed() || response.body_completed());
    }));
  }
  ASSERT_TRUE(WaitForRequests(1));
  CleanupTransportCurl();
  for (auto& result : results) {
    std::pair<int, bool> outcome = result.get();
    EXPECT_EQ(outcome.first, 204);
    EXPECT_FALSE(outcome.second);
  }
  InitTransportCurl();  // For TearDown.
}

}  // namespace
}  // namespace rest
}  // namespace firebase
