// The peers in this process: cpp-httplib's server over OpenSSL.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "testing/temp_dir.h"
#include "testing/tls_test_peers.h"

namespace firebase {
namespace test {

namespace {

// Set by the build: the script that makes the certificates.
constexpr char kMakeCertificates[] = MARROWSTANZA_MAKE_TEST_CERTIFICATES;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "TlsTestPeers: %s\n", what.c_str());
  std::abort();  // No HTTPS test can run.
}

// One HTTPS server on 127.0.0.1 at a free port.
class Server {
 public:
  Server(const std::string& certificate, const std::string& key)
      : server_(certificate.c_str(), key.c_str()) {
    if (!server_.is_valid()) Fail("cannot load " + certificate);
    // Idle keep-alive connections hold a worker until this runs out, also
    // while the server stops.
    server_.set_keep_alive_timeout(1);
    auto answer = [this](const httplib::Request&, httplib::Response& response) {
      ++requests_;
      response.set_content(TlsTestPeers::kReplyBody, "application/json");
    };
    server_.Get(".*", answer);
    server_.Post(".*", answer);
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) Fail("no loopback port");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() does nothing until the loop runs.
    for (int i = 0; !server_.is_running(); ++i) {
      if (i == 10000) Fail("the server loop never started");
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  ~Server() {
    server_.stop();
    thread_.join();
  }

  int port() const { return port_; }
  int requests() const { return requests_; }

 private:
  httplib::SSLServer server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<int> requests_{0};
};

class InProcessPeers : public TlsTestPeers {
 public:
  InProcessPeers() {
    std::string command =
        std::string("'") + kMakeCertificates + "' '" + dir_.path() + "'";
    if (std::system(command.c_str()) != 0) Fail("failed: " + command);
    const char* names[] = {"trusted", "other-host", "unknown-ca"};
    for (int peer = kTrusted; peer <= kUnknownCa; ++peer) {
      std::string name = names[peer];
      servers_[peer] = std::make_unique<Server>(dir_.Join(name + ".pem"),
                                                dir_.Join(name + ".key"));
    }
  }

  std::string ca_file() const override { return dir_.Join("ca.pem"); }
  std::string host(Peer peer) const override {
    return "localhost:" + std::to_string(servers_[peer]->port());
  }
  int requests(Peer peer) const override { return servers_[peer]->requests(); }

 private:
  TempDir dir_;
  std::unique_ptr<Server> servers_[3];
};

}  // namespace

std::unique_ptr<TlsTestPeers> TlsTestPeers::Start(std::string*) {
  return std::make_unique<InProcessPeers>();
}

}  // namespace test
}  // namespace firebase
