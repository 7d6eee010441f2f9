// The transport's certificate checks, against HTTPS servers whose
// certificates a CA made for the run has signed: the peer and the host
// name are verified on every transfer.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "firebase/rest/transport_curl.h"
#include "testing/log_capture.h"
#include "testing/tls_test_peers.h"

namespace firebase {
namespace rest {
namespace {

using firebase::test::TlsTestPeers;

class TransportTlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    peers_ = TlsTestPeers::Start(&why_).release();
  }
  static void TearDownTestSuite() {
    delete peers_;
    peers_ = nullptr;
  }

  void SetUp() override {
    if (peers_ == nullptr) GTEST_SKIP() << why_;
    InitTransportCurl();
  }
  void TearDown() override {
    SetCaFileForTesting("");
    if (peers_ != nullptr) CleanupTransportCurl();
  }

  // Posts a small body to `peer`, as the engine does, on a new transport.
  void Post(TlsTestPeers::Peer peer, Request* request, Response* response) {
    request->set_url(peers_->Url(peer, "/v1/check").c_str());
    request->set_method("POST");
    request->set_post_fields("{\"a\":1}");
    TransportCurl transport;
    transport.Perform(request, response);
  }

  static void ExpectRefused(const Request& request, const Response& response) {
    EXPECT_FALSE(request.completed());
    EXPECT_FALSE(response.header_completed());
    EXPECT_FALSE(response.body_completed());
    EXPECT_EQ(response.status(), 0);
    EXPECT_EQ(response.sdk_error_code(), CURLE_PEER_FAILED_VERIFICATION);
  }

  static TlsTestPeers* peers_;
  static std::string why_;
};

TlsTestPeers* TransportTlsTest::peers_ = nullptr;
std::string TransportTlsTest::why_;

TEST_F(TransportTlsTest, OnlyTheTrustedCaForTheRightHostIsAccepted) {
  SetCaFileForTesting(peers_->ca_file());
  struct Case {
    TlsTestPeers::Peer peer;
    bool accepted;
  } cases[] = {
      {TlsTestPeers::kTrusted, true},
      {TlsTestPeers::kOtherHost, false},
      {TlsTestPeers::kUnknownCa, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(peers_->host(c.peer));
    int answered = peers_->requests(c.peer);
    firebase::test::LogCapture log;
    Request request;
    Response response;
    Post(c.peer, &request, &response);
    if (c.accepted) {
      EXPECT_TRUE(request.completed());
      EXPECT_TRUE(response.body_completed());
      EXPECT_EQ(response.status(), 200);
      EXPECT_EQ(response.body(), TlsTestPeers::kReplyBody);
      EXPECT_EQ(peers_->requests(c.peer), answered + 1);
    } else {
      ExpectRefused(request, response);
      // Refused in the handshake: not a byte of the request went out.
      EXPECT_EQ(peers_->requests(c.peer), answered);
      // For the reason the peer stands for: a refused name is logged with
      // the host it was checked against, a refused chain without it.
      EXPECT_EQ(log.ContainsFragment("localhost"),
                c.peer == TlsTestPeers::kOtherHost);
    }
  }
}

TEST_F(TransportTlsTest, WithoutTheTestCaTheSystemStoreDecides) {
  firebase::test::LogCapture log;
  // The system's store does not know the test CA.
  Request before;
  Response refused;
  Post(TlsTestPeers::kTrusted, &before, &refused);
  ExpectRefused(before, refused);

  SetCaFileForTesting(peers_->ca_file());
  Request trusting;
  Response accepted;
  Post(TlsTestPeers::kTrusted, &trusting, &accepted);
  EXPECT_EQ(accepted.status(), 200);

  // Back to the store: neither the handle nor the connection that trusted
  // the test CA serves the next transfer.
  SetCaFileForTesting("");
  Request after;
  Response refused_again;
  Post(TlsTestPeers::kTrusted, &after, &refused_again);
  ExpectRefused(after, refused_again);
}

}  // namespace
}  // namespace rest
}  // namespace firebase
