/*
 * Wraps cpp-httplib behind Impl. The constructor binds a free loopback port and runs the listen
 * loop on its own thread. Requests of every scripted method reach Serve, which records the request
 * and looks up a handler by exact method and path under the mutex. It calls the handler outside
 * the lock, optionally delays, and Write turns the HttpReply into the library's response,
 * including chunked and cut-off bodies. Stop wakes delayed replies, stops the loop and joins its
 * thread.
 */
#include "testing/test_http_server.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

// The server library is not built for ThreadSanitizer: it cannot see the
// library's own synchronisation, and would report the library's copies
// as races. Linked into every test program that runs a server.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libcpp-httplib.so\n";
}

namespace firebase {
namespace test {

const std::string* HttpRequestRecord::header(std::string_view name) const {
  auto same = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  };
  for (const auto& [key, value] : headers) {
    // The two-range std::equal also requires equal lengths. Letters are compared by ASCII case,
    // and the first match in the vector's order wins.
    if (std::equal(key.begin(), key.end(), name.begin(), name.end(), same)) {
      return &value;
    }
  }
  return nullptr;
}

class TestHttpServer::Impl {
 public:
  explicit Impl(int threads) {
    server_.new_task_queue = [threads] {
      // Each pool worker serves one connection at a time, so `threads` limits how many connections
      // are served at once.
      return new httplib::ThreadPool(static_cast<size_t>(threads));
    };
    server_.set_keep_alive_max_count(100000);
    // Idle keep-alive connections hold a worker until this runs out, also
    // while the server stops.
    server_.set_keep_alive_timeout(2);
    server_.set_tcp_nodelay(true);
    auto serve = [this](const httplib::Request& request,
                        httplib::Response& response) {
      Serve(request, response);
    };
    // The ".*" pattern matches every path, so unscripted paths still reach Serve and get the 404.
    const char* any = ".*";
    server_.Get(any, serve);
    server_.Post(any, serve);
    server_.Put(any, serve);
    server_.Patch(any, serve);
    server_.Delete(any, serve);
    server_.Options(any, serve);
  }

  int Start() {
    // bind_to_any_port lets the system choose a free port on the loopback address.
    int port = server_.bind_to_any_port("127.0.0.1");
    if (port <= 0) std::abort();  // No loopback port: no test can run.
    // The socket listens already; connections wait until the loop accepts.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() does nothing until the loop runs, so do not return before.
    for (int i = 0; !server_.is_running(); ++i) {
      // 10000 tries of 1 ms each give about ten seconds before aborting.
      if (i == 10000) std::abort();  // The loop never started.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return port;
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // stopping_ is set under the mutex before notifying, so a delayed reply that checks the
      // predicate cannot miss the stop.
      stopping_ = true;
    }
    stop_.notify_all();
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

  void SetHandler(const std::string& method, const std::string& path,
                  Handler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Assigning replaces any earlier handler for the same method and path.
    handlers_[{method, path}] = std::move(handler);
  }

  std::vector<HttpRequestRecord> requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

  size_t request_count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_.size();
  }

  void ClearRequests() {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
  }

 private:
  void Serve(const httplib::Request& request, httplib::Response& response) {
    HttpRequestRecord record;
    record.method = request.method;
    record.path = request.path;
    // request.path has no query, so the query is cut from the raw target.
    size_t question = request.target.find('?');
    if (question != std::string::npos) {
      record.query = request.target.substr(question + 1);
    }
    record.headers.assign(request.headers.begin(), request.headers.end());
    record.body = request.body;

    Handler handler;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The request is recorded before its handler runs, so request_count includes replies still
      // pending or delayed.
      requests_.push_back(record);
      auto it = handlers_.find({record.method, record.path});
      // The handler is copied and then run outside the lock. This lets SetHandler replace it at
      // the same time, and lets the handler call server members.
      if (it != handlers_.end()) handler = it->second;
    }
    HttpReply reply;
    if (handler) {
      reply = handler(record);
    } else {
      reply.status = 404;
      reply.content_type = "text/plain";
    }
    if (reply.delay_ms > 0) {
      std::unique_lock<std::mutex> lock(mutex_);
      // The predicate covers spurious wakeups and lets Stop cut the wait short.
      stop_.wait_for(lock, std::chrono::milliseconds(reply.delay_ms),
                     [this] { return stopping_; });
    }
    Write(std::move(reply), response);
  }

  static void Write(HttpReply reply, httplib::Response& response) {
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers) {
      response.headers.emplace(name, value);
    }
    // The body is shared because the provider lambdas are copied and called after Write returns.
    auto body = std::make_shared<std::string>(std::move(reply.body));
    // How much of the body goes out before the connection is closed.
    size_t limit = reply.drop_after_bytes < 0
                       ? body->size()
                       : std::min(body->size(),
                                  static_cast<size_t>(reply.drop_after_bytes));
    // For example, a 10-byte body with drop_after_bytes 4 gives limit 4 and drop true.
    bool drop = reply.drop_after_bytes >= 0;
    // A chunk_size of 0 is treated as 1, so each call moves the offset forward.
    size_t piece = std::max<size_t>(reply.chunk_size, 1);
    if (reply.chunked) {
      response.set_chunked_content_provider(
          reply.content_type,
          [body, limit, drop, piece](size_t offset, httplib::DataSink& sink) {
            if (offset >= limit) {
              if (drop) return false;  // Closes without the last chunk.
              sink.done();
              return true;
            }
            return sink.write(body->data() + offset,
                              std::min(piece, limit - offset));
          });
    } else if (drop) {
      response.set_content_provider(
          body->size(), reply.content_type,
          [body, limit](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset >= limit) return false;  // Closes the connection.
            return sink.write(body->data() + offset, limit - offset);
          });
    } else {
      response.set_content(*body, reply.content_type);
    }
  }

  httplib::Server server_;
  std::thread thread_;
  mutable std::mutex mutex_;  // Guards what follows.
  std::condition_variable stop_;
  bool stopping_ = false;
  std::map<std::pair<std::string, std::string>, Handler> handlers_;
  std::vector<HttpRequestRecord> requests_;
};

TestHttpServer::TestHttpServer(int threads)
    : impl_(std::make_unique<Impl>(threads)) {
  // Start runs here, so port_ is valid once the constructor returns.
  port_ = impl_->Start();
}

// Stop joins the listen thread before impl_ and its handlers are destroyed.
TestHttpServer::~TestHttpServer() { impl_->Stop(); }

std::string TestHttpServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void TestHttpServer::SetReply(const std::string& method,
                              const std::string& path, HttpReply reply) {
  // The reply is captured by value, and each request gets its own copy.
  impl_->SetHandler(method, path,
                    [reply](const HttpRequestRecord&) { return reply; });
}

void TestHttpServer::SetHandler(const std::string& method,
                                const std::string& path, Handler handler) {
  impl_->SetHandler(method, path, std::move(handler));
}

std::vector<HttpRequestRecord> TestHttpServer::requests() const {
  return impl_->requests();
}

size_t TestHttpServer::request_count() const { return impl_->request_count(); }

void TestHttpServer::ClearRequests() { impl_->ClearRequests(); }

}  // namespace test
}  // namespace firebase
