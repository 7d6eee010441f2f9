// The peers of a Windows test run: the Windows build has no TLS server
// library, so they run on the Linux side of the run (scripts/tls-test-peers,
// started by the ctest fixture "tls_peers"), which names their folder in
// MARROWSTANZA_TLS_PEERS. The folder holds the test CA (ca.pem), the
// peers' ports ("ports": one "<name> <port>" line each) and, per peer, a
// file that grows by one byte for each request it answers.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "testing/tls_test_peers.h"

namespace firebase {
namespace test {

namespace {

const char* const kNames[] = {"trusted", "other-host", "unknown-ca"};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "TlsTestPeers: %s\n", what.c_str());
  std::abort();  // The peers were started but cannot be used.
}

class HelperPeers : public TlsTestPeers {
 public:
  explicit HelperPeers(std::string folder) : folder_(std::move(folder)) {
    std::ifstream ports(folder_ + "/ports");
    std::string name;
    int port = 0;
    while (ports >> name >> port) {
      for (int peer = kTrusted; peer <= kUnknownCa; ++peer) {
        if (name == kNames[peer]) ports_[peer] = port;
      }
    }
    for (int peer = kTrusted; peer <= kUnknownCa; ++peer) {
      if (ports_[peer] <= 0) Fail("no port for " + std::string(kNames[peer]));
    }
  }

  std::string ca_file() const override { return folder_ + "/ca.pem"; }
  std::string host(Peer peer) const override {
    return "localhost:" + std::to_string(ports_[peer]);
  }
  int requests(Peer peer) const override {
    std::ifstream log(folder_ + "/" + kNames[peer] + ".requests",
                      std::ios::binary | std::ios::ate);
    return log ? static_cast<int>(log.tellg()) : 0;
  }

 private:
  const std::string folder_;
  int ports_[3] = {0, 0, 0};
};

}  // namespace

std::unique_ptr<TlsTestPeers> TlsTestPeers::Start(std::string* why) {
  const char* folder = std::getenv("MARROWSTANZA_TLS_PEERS");
  if (folder == nullptr || *folder == '\0') {
    *why =
        "no HTTPS test peers: run through ctest (fixture tls_peers), or start "
        "scripts/tls-test-peers and set MARROWSTANZA_TLS_PEERS";
    return nullptr;
  }
  return std::make_unique<HelperPeers>(folder);
}

}  // namespace test
}  // namespace firebase
