#ifndef TESTING_TEST_HTTP_SERVER_H_
#define TESTING_TEST_HTTP_SERVER_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace firebase {
namespace test {

// What the test server answers to one request.
struct HttpReply {
  int status = 200;
  // Sent as given, in this order (Content-Length and Content-Type are
  // added by the server).
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string content_type = "application/json";
  // Waits this long before answering (cut short when the server stops).
  int delay_ms = 0;
  // Sends the body with Transfer-Encoding: chunked, in pieces of
  // chunk_size bytes.
  bool chunked = false;
  size_t chunk_size = 16;
  // When not negative: the connection is closed after this many bytes of
  // the body, although the headers announced all of it (0: right after
  // the headers).
  int64_t drop_after_bytes = -1;
};

// A request as the test server received it.
struct HttpRequestRecord {
  std::string method;
  std::string path;   // Without the query.
  std::string query;  // The raw text after "?", or empty.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first value of a header, names compared without case; null when
  // absent.
  const std::string* header(std::string_view name) const;
};

// An HTTP/1.1 server on the loopback interface at a free port, answering
// with scripted replies by method and path (404 with an empty body for
// anything unscripted) and recording every request. Later scripts for the
// same method and path replace earlier ones.
//
// Thread-safety: every member may be called from any thread while the
// server runs; handlers run on the server's worker threads, several at
// once.
class TestHttpServer {
 public:
  using Handler = std::function<HttpReply(const HttpRequestRecord&)>;

  // `threads`: worker threads, each serving one connection at a time.
  explicit TestHttpServer(int threads = 32);
  ~TestHttpServer();

  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" + path.
  std::string Url(std::string_view path) const;

  // Answers `method` `path` (the path without query) with `reply`.
  void SetReply(const std::string& method, const std::string& path,
                HttpReply reply);
  // Answers `method` `path` with what `handler` makes of each request.
  void SetHandler(const std::string& method, const std::string& path,
                  Handler handler);

  // Every request received so far, in arrival order.
  std::vector<HttpRequestRecord> requests() const;
  size_t request_count() const;
  void ClearRequests();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

}  // namespace test
}  // namespace firebase

#endif  // TESTING_TEST_HTTP_SERVER_H_
