#ifndef TESTING_TLS_TEST_PEERS_H_
#define TESTING_TLS_TEST_PEERS_H_

#include <memory>
#include <string>

namespace firebase {
namespace test {

// Three HTTPS servers on the loopback interface, with certificates made
// for the run (testing/make-test-certificates) by a test CA that nothing
// but ca_file() trusts:
//   kTrusted     a certificate for localhost from the test CA;
//   kOtherHost   a certificate from the test CA for another host name;
//   kUnknownCa   a certificate for localhost from a CA no one trusts.
// Each answers every request with status 200 and kReplyBody, and counts
// the requests it answered.
//
// On Linux they run in this process (cpp-httplib over OpenSSL). The
// Windows build has no TLS server library, so there they are a Linux
// process that the test run starts (scripts/tls-test-peers, a ctest
// fixture) and names in MARROWSTANZA_TLS_PEERS.
//
// Thread-safety: every member may be called from any thread.
class TlsTestPeers {
 public:
  enum Peer { kTrusted, kOtherHost, kUnknownCa };

  // A reply that the engine reads as a sign-in, an account lookup, a
  // sign-up and a token refresh at once: one body for every endpoint.
  static constexpr char kReplyBody[] =
      "{\"localId\":\"tls-user\",\"email\":\"tls@example.com\","
      "\"idToken\":\"tls-id-token\",\"refreshToken\":\"tls-refresh-token\","
      "\"expiresIn\":\"3600\",\"id_token\":\"tls-refreshed-token\","
      "\"refresh_token\":\"tls-refresh-token\",\"expires_in\":\"3600\","
      "\"users\":[{\"localId\":\"tls-user\",\"email\":\"tls@example.com\"}]}";

  // The peers, or null with the reason in `why` when they cannot run here.
  static std::unique_ptr<TlsTestPeers> Start(std::string* why);
  virtual ~TlsTestPeers() = default;

  // The PEM file of the test CA.
  virtual std::string ca_file() const = 0;
  // "localhost:<port>" of a peer.
  virtual std::string host(Peer peer) const = 0;
  // "https://" + host(peer) + path.
  std::string Url(Peer peer, const std::string& path) const {
    return "https://" + host(peer) + path;
  }
  // The requests a peer has answered so far.
  virtual int requests(Peer peer) const = 0;
};

}  // namespace test
}  // namespace firebase

#endif  // TESTING_TLS_TEST_PEERS_H_
