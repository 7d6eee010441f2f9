/*
 * Checks the request parser and the query parser with tables of raw input, then drives a real
 * RedirectListener from a second thread that plays the browser. Each listener test follows the
 * same order: Open, optionally ServeStart or ServeStartPage, start the browser thread, Wait on the
 * test thread, Finish, then join. Finish has to come before join, because a browser request for
 * /done is only answered from inside Finish. Requests sent after Finish has closed everything are
 * expected to report status 0.
 */
#include "firebase/browser/redirect_listener.h"

#include <curl/curl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "firebase/base/tick_count.h"
#include "firebase/rest/transport_curl.h"
#include "testing/http_client.h"

namespace firebase {
namespace browser {
namespace {

using firebase::test::HttpGet;

// Each row is traced through ParseRequestHead. The empty input is kIncomplete because it has no
// blank line and is under the head limit. " folded" fails because a leading blank is not a token
// character, and "b\nc" fails because a bare line break sits inside a header value.
TEST(RequestHeadTest, RequestLineAndHeaders) {
  struct Row {
    const char* received;
    HeadParse parse;
    const char* path;
    const char* query;
  } rows[] = {
      {"GET /cb?code=a&state=b HTTP/1.1\r\nHost: 127.0.0.1:5\r\n\r\n",
       HeadParse::kComplete, "/cb", "code=a&state=b"},
      {"GET / HTTP/1.0\r\n\r\n", HeadParse::kComplete, "/", ""},
      {"GET /cb HTTP/1.1\r\nHost: x\r\n", HeadParse::kIncomplete, "", ""},
      {"", HeadParse::kIncomplete, "", ""},
      {"GET /cb HTTP/1.1\r\nno colon\r\n\r\n", HeadParse::kBad, "", ""},
      {"GET /cb HTTP/1.1\r\n folded: x\r\n\r\n", HeadParse::kBad, "", ""},
      {"GET http://x/cb HTTP/1.1\r\n\r\n", HeadParse::kBad, "", ""},
      {"GET /c b HTTP/1.1\r\n\r\n", HeadParse::kBad, "", ""},
      {"GET /cb#f HTTP/1.1\r\n\r\n", HeadParse::kBad, "", ""},
      {"GET /cb SPDY/3\r\n\r\n", HeadParse::kBad, "", ""},
      {"G(T /cb HTTP/1.1\r\n\r\n", HeadParse::kBad, "", ""},
      {"GET /cb HTTP/1.1\r\nA: b\nc\r\n\r\n", HeadParse::kBad, "", ""},
  };
  for (const Row& row : rows) {
    RequestHead head;
    EXPECT_EQ(ParseRequestHead(row.received, &head), row.parse) << row.received;
    // Path and query are only filled in on kComplete, so they are only checked for those rows; all
    // of those rows use GET.
    if (row.parse == HeadParse::kComplete) {
      EXPECT_EQ(head.method, "GET");
      EXPECT_EQ(head.path, row.path);
      EXPECT_EQ(head.query, row.query);
    }
  }
  // Bodies: read only when one plain Content-Length within the limit says
  // how long they are.
  struct BodyRow {
    // Rows that expect kBad leave content_length at zero through aggregate initialisation; it is
    // never read for them.
    const char* received;
    HeadParse parse;
    size_t content_length;
  } body_rows[] = {
      {"POST /v HTTP/1.1\r\nContent-Length: 12\r\n\r\n", HeadParse::kComplete,
       12},
      {"POST /v HTTP/1.1\r\ncontent-length:  7 \r\n\r\n", HeadParse::kComplete,
       7},
      {"POST /v HTTP/1.1\r\n\r\n", HeadParse::kComplete, 0},
      {"POST /v HTTP/1.1\r\nContent-Length: 65537\r\n\r\n", HeadParse::kBad},
      {"POST /v HTTP/1.1\r\nContent-Length: -1\r\n\r\n", HeadParse::kBad},
      {"POST /v HTTP/1.1\r\nContent-Length: 1e3\r\n\r\n", HeadParse::kBad},
      {"POST /v HTTP/1.1\r\nContent-Length: \r\n\r\n", HeadParse::kBad},
      {"POST /v HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 3\r\n\r\n",
       HeadParse::kBad},
      {"POST /v HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
       HeadParse::kBad},
  };
  for (const BodyRow& row : body_rows) {
    RequestHead head;
    EXPECT_EQ(ParseRequestHead(row.received, &head), row.parse) << row.received;
    if (row.parse == HeadParse::kComplete) {
      EXPECT_EQ(head.content_length, row.content_length) << row.received;
      // None of these rows carries body bytes, so head_size (the blank line's position plus 4)
      // equals the whole input.
      EXPECT_EQ(head.head_size, std::string(row.received).size());
    }
  }

  // Heads beyond what a browser sends are refused, complete or not.
  RequestHead head;
  // With no blank line, this head is over the 16 KiB limit and so is kBad rather than kIncomplete.
  // Appending the blank line still fails, because the blank line's position is past the limit.
  std::string huge = "GET /cb HTTP/1.1\r\nX: " + std::string(20000, 'a');
  EXPECT_EQ(ParseRequestHead(huge, &head), HeadParse::kBad);
  EXPECT_EQ(ParseRequestHead(huge + "\r\n\r\n", &head), HeadParse::kBad);

  // Covers escapes, "+" as a blank, a name with no "=", an empty name, an escape that does not
  // decode (kept as written), and an empty pair between "&&", which is skipped.
  RedirectCallback query =
      ParseCallbackQuery("code=a%2Bb&state=s+1&x&=v&%zz=1&&code2=%E2%82%AC");
  EXPECT_EQ(query.Get("code"), "a+b");
  EXPECT_EQ(query.Get("state"), "s 1");
  EXPECT_TRUE(query.Has("x"));
  EXPECT_EQ(query.Get(""), "v");
  EXPECT_EQ(query.Get("%zz"), "1");
  EXPECT_EQ(query.Get("code2"), "\xE2\x82\xAC");
  EXPECT_FALSE(query.repeated_parameter);
  // A name given twice reads as empty, flagged.
  RedirectCallback twice = ParseCallbackQuery("state=a&code=c&state=a");
  EXPECT_TRUE(twice.repeated_parameter);
  EXPECT_EQ(twice.Get("state"), "");
}

// The listener's sockets need the system's socket layer started, which
// libcurl's global initialisation does (Winsock on Windows).
class RedirectListenerTest : public ::testing::Test {
 protected:
  // Pairs global curl setup and teardown around every listener test.
  RedirectListenerTest() { rest::InitTransportCurl(); }
  ~RedirectListenerTest() override { rest::CleanupTransportCurl(); }
};

// A single Wait covers four requests. The first /start is answered with 303. The favicon gets 404.
// A forged state gets 400 and the wait continues. Only the real callback ends the wait.
TEST_F(RedirectListenerTest, StartsTheBrowserOnceTakesItsCallbackAndEnds) {
  RedirectListener listener;
  ASSERT_TRUE(listener.Open());
  listener.ServeStart("https://provider.example/auth?state=s+1");
  const std::string origin = listener.origin();
  EXPECT_EQ(origin, "http://127.0.0.1:" + std::to_string(listener.port()));
  std::string start_location, stray_body, callback_location, done_body;
  int start = 0, stray = 0, forged = 0, callback_status = 0, done = 0;
  int second = -1;
  // The requests run one after another, so the listener sees them in this order within the one
  // Wait.
  std::thread browser([&] {
    start = HttpGet(origin + "/start", nullptr, &start_location);
    stray = HttpGet(origin + "/favicon.ico", &stray_body);
    forged = HttpGet(origin + "/cb?code=x&state=s+2");
    // The trailing "x" does no harm: only the key parameter is compared.
    callback_status = HttpGet(origin + "/cb?code=a%2Bb&state=s+1&x", nullptr,
                              &callback_location);
    done = HttpGet(origin + "/done", &done_body);
    second = HttpGet(origin + "/cb?code=again&state=s+1");
  });
  RedirectCallback callback;
  auto outcome = listener.Wait(
      "/cb", "s 1", GetTickCountMs() + 20000, [] { return false; }, &callback);
  ASSERT_EQ(outcome, RedirectListener::Outcome::kCallback);
  EXPECT_EQ(callback.Get("code"), "a+b");
  EXPECT_FALSE(callback.repeated_parameter);
  // done_pending_ is set, so Finish runs Serve until a GET of /done arrives or 20 seconds pass.
  listener.Finish(200, "<p>done & <b>gone</b></p>", GetTickCountMs() + 20000,
                  [] { return false; });
  browser.join();
  EXPECT_EQ(start, 303);
  EXPECT_EQ(start_location, "https://provider.example/auth?state=s+1");
  EXPECT_EQ(stray, 404);
  EXPECT_EQ(forged, 400);
  EXPECT_EQ(callback_status, 303);
  EXPECT_EQ(callback_location, "/done");
  EXPECT_EQ(done, 200);
  EXPECT_EQ(done_body, "<p>done & <b>gone</b></p>");
  EXPECT_EQ(second, 0) << "the listener took a second callback";

  // The start address a second time ends the wait; that browser is told.
  RedirectListener twice;
  ASSERT_TRUE(twice.Open());
  twice.ServeStart("https://provider.example/auth");
  std::string told;
  std::thread again([&] {
    HttpGet(twice.origin() + "/start");
    HttpGet(twice.origin() + "/start", &told);
  });
  EXPECT_EQ(twice.Wait(
                "/cb", "s", GetTickCountMs() + 20000, [] { return false; },
                &callback),
            RedirectListener::Outcome::kStartRepeated);
  // A linger deadline of 0 is enough here, because the final_peer_ branch replies directly and
  // never calls Serve.
  twice.Finish(400, "ended", 0, [] { return false; });
  again.join();
  EXPECT_EQ(told, "ended");
}

// A duplicated key clears the key, so the check fails with 400. A duplicated other parameter is
// still accepted as the callback, so the caller has to check repeated_parameter itself.
TEST_F(RedirectListenerTest, RepeatedParametersAndIdleConnections) {
  RedirectListener listener;
  ASSERT_TRUE(listener.Open());
  const std::string origin = listener.origin();
  // A connection that sends nothing (browsers open spare ones) must not
  // hold up the callback.
  CURL* idle = curl_easy_init();
  curl_easy_setopt(idle, CURLOPT_URL, origin.c_str());
  curl_easy_setopt(idle, CURLOPT_CONNECT_ONLY, 1L);
  ASSERT_EQ(curl_easy_perform(idle), CURLE_OK);
  int smuggled = 0;
  std::thread browser([&] {
    // A second state cannot ride along: not the callback.
    smuggled = HttpGet(origin + "/cb?state=a&state=b&code=c");
    HttpGet(origin + "/cb?state=a&code=c&code=d");
  });
  RedirectCallback callback;
  ASSERT_EQ(listener.Wait(
                "/cb", "a", GetTickCountMs() + 20000, [] { return false; },
                &callback),
            RedirectListener::Outcome::kCallback);
  EXPECT_TRUE(callback.repeated_parameter);
  EXPECT_EQ(callback.Get("code"), "");
  // Serve is given deadline 0, so it returns kTimedOut at once, and Close then runs.
  listener.Finish(400, "x", 0, [] { return false; });
  browser.join();
  EXPECT_EQ(smuggled, 400);
  curl_easy_cleanup(idle);

  RedirectListener waiting;
  ASSERT_TRUE(waiting.Open());
  // The same listener stays open between Waits. A 50 ms deadline times out.
  EXPECT_EQ(
      waiting.Wait(
          "/cb", "a", GetTickCountMs() + 50, [] { return false; }, &callback),
      RedirectListener::Outcome::kTimedOut);
  // stop is asked before the deadline on every pass of the loop, so it wins here.
  EXPECT_EQ(
      waiting.Wait(
          "/cb", "a", GetTickCountMs() + 20000, [] { return true; }, &callback),
      RedirectListener::Outcome::kStopped);
}

// Open with only kIpv6 fails where [::1] cannot be bound, and the test is skipped in that case.
TEST_F(RedirectListenerTest, ListensOnIpv6LoopbackWhenAskedTo) {
  RedirectListener listener;
  if (!listener.Open({LoopbackFamily::kIpv6})) {
    GTEST_SKIP() << "no IPv6 loopback here";
  }
  const std::string origin = listener.origin();
  EXPECT_EQ(origin, "http://[::1]:" + std::to_string(listener.port()));
  int status = 0;
  std::thread browser([&] { status = HttpGet(origin + "/cb?state=s"); });
  RedirectCallback callback;
  EXPECT_EQ(listener.Wait(
                "/cb", "s", GetTickCountMs() + 20000, [] { return false; },
                &callback),
            RedirectListener::Outcome::kCallback);
  listener.Finish(200, "", 0, [] { return false; });
  browser.join();
  EXPECT_EQ(status, 303);
}

// A raw connection to the listener, made with libcurl, that sends what it
// is given when it is told to.
class RawPeer {
 public:
  // With CONNECT_ONLY, curl_easy_perform only connects; after that, curl_easy_send and
  // curl_easy_recv move raw bytes.
  explicit RawPeer(const std::string& origin) : curl_(curl_easy_init()) {
    curl_easy_setopt(curl_, CURLOPT_URL, origin.c_str());
    curl_easy_setopt(curl_, CURLOPT_CONNECT_ONLY, 1L);
    connected_ = curl_easy_perform(curl_) == CURLE_OK;
  }
  ~RawPeer() { curl_easy_cleanup(curl_); }
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;

  bool connected() const { return connected_; }
  void Send(const std::string& bytes) {
    size_t sent = 0;
    // CURLE_AGAIN is retried straight away; any other error stops sending.
    while (connected_ && sent < bytes.size()) {
      size_t now = 0;
      CURLcode code =
          curl_easy_send(curl_, bytes.data() + sent, bytes.size() - sent, &now);
      if (code != CURLE_OK && code != CURLE_AGAIN) break;
      sent += now;
    }
  }
  // What arrives until the listener closes the connection; false when it
  // is still open after `seconds` (a hang guard).
  bool ReadToEnd(std::string* received, int seconds = 30) {
    const uint64_t give_up = GetTickCountMs() + seconds * 1000;
    while (connected_ && GetTickCountMs() < give_up) {
      char buffer[4096];
      size_t got = 0;
      CURLcode code = curl_easy_recv(curl_, buffer, sizeof(buffer), &got);
      if (code == CURLE_AGAIN) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      // A zero-byte read reports the listener closing the connection, and an error is counted as
      // an end too.
      if (code != CURLE_OK || got == 0) return true;
      received->append(buffer, got);
    }
    return false;
  }

 private:
  CURL* curl_;
  bool connected_ = false;
};

// Twenty-four silent peers push peers_ past kMaxPeers (16). Eviction picks the newest peer whose
// received buffer is empty. Once the sender's partial head has been read, it can never be the one
// dropped.
TEST_F(RedirectListenerTest, SilentConnectionsGiveWayToOnesThatSend) {
  RedirectListener listener;
  ASSERT_TRUE(listener.Open());
  const std::string origin =
      "http://127.0.0.1:" + std::to_string(listener.port());
  std::string answer;
  bool ended = false;
  std::thread browser([&] {
    // The browser's request, under way when a crowd of silent
    // connections arrives: they must not push it out.
    RawPeer sending(origin);
    // Without the final blank line, ParseRequestHead gives kIncomplete and the peer stays in the
    // loop.
    sending.Send("GET /cb?state=s&code=c HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    std::vector<std::unique_ptr<RawPeer>> silent;
    for (int i = 0; i < 24; ++i) {
      silent.push_back(std::make_unique<RawPeer>(origin));
    }
    // The closing blank line makes the head kComplete on the next read.
    sending.Send("\r\n");
    ended = sending.ReadToEnd(&answer);
  });
  RedirectCallback callback;
  EXPECT_EQ(listener.Wait(
                "/cb", "s", GetTickCountMs() + 20000, [] { return false; },
                &callback),
            RedirectListener::Outcome::kCallback);
  listener.Finish(200, "done", 0, [] { return false; });
  browser.join();
  EXPECT_TRUE(ended);
  EXPECT_THAT(answer, ::testing::StartsWith("HTTP/1.1 "));
}

TEST_F(RedirectListenerTest, IdleConnectionsAreDropped) {
  // The silent peer's last_byte_ms is its accept time, so it is dropped about 200 ms later. That
  // closes the socket, and ReadToEnd returns true.
  RedirectListener listener(/*idle_limit_ms=*/200);
  ASSERT_TRUE(listener.Open());
  const std::string origin =
      "http://127.0.0.1:" + std::to_string(listener.port());
  bool dropped = false;
  std::thread browser([&] {
    RawPeer silent(origin);
    std::string nothing;
    dropped = silent.ReadToEnd(&nothing);
    // Then the callback, which ends the wait.
    HttpGet(origin + "/cb?state=s");
  });
  RedirectCallback callback;
  EXPECT_EQ(listener.Wait(
                "/cb", "s", GetTickCountMs() + 60000, [] { return false; },
                &callback),
            RedirectListener::Outcome::kCallback);
  listener.Finish(200, "done", 0, [] { return false; });
  browser.join();
  EXPECT_TRUE(dropped) << "a silent connection was kept";
}

// A page posts a form back: only the post that carries the step's secret
// is the callback; anything else is refused and the wait goes on.
TEST_F(RedirectListenerTest, AStartPageAndTheFormItPosts) {
  RedirectListener listener;
  ASSERT_TRUE(listener.Open());
  listener.ServeStartPage("<p>page</p>", "default-src 'none'");
  const std::string origin = listener.origin();
  int start = 0, as_get = 0, wrong = 0, twice = 0, posted = 0, done = 0;
  std::string page, done_page, location;
  firebase::test::HttpHeaders headers;
  bool split_ended = false;
  std::string split_answer;
  std::thread browser([&] {
    start = HttpGet(origin + "/start", &page, nullptr, &headers);
    // The path matches, but a GET where POST is expected gets 405.
    as_get = HttpGet(origin + "/verify?secret=s3cret&token=t");
    wrong = firebase::test::HttpPostForm(origin + "/verify",
                                         "secret=guess&token=t");
    // Giving the secret twice clears it, so ConstantTimeEquals fails and the reply is 400.
    twice = firebase::test::HttpPostForm(origin + "/verify",
                                         "secret=s3cret&secret=s3cret");
    // A body that comes in two parts is read whole.
    RawPeer split(origin);
    // Content-Length 28 is the 13 bytes sent here plus the 15 sent later. Until then, received is
    // shorter than head_size + 28, so the peer is kept and waits.
    split.Send(
        "POST /verify HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Content-Length: 28\r\n\r\nsecret=s3cret");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    split.Send("&token=a%2Bb%3D");
    split_ended = split.ReadToEnd(&split_answer);
    done = HttpGet(origin + "/done", &done_page);
    // By this point Finish has closed the listener, so this post cannot become a second callback.
    posted = firebase::test::HttpPostForm(origin + "/verify",
                                          "secret=s3cret&token=late");
  });
  RedirectCallback form;
  // The braced list builds an Expected, which selects the Wait overload that accepts a POST and a
  // key name other than "state".
  EXPECT_EQ(listener.Wait(
                {"POST", "/verify", "secret", "s3cret"},
                GetTickCountMs() + 20000, [] { return false; }, &form),
            RedirectListener::Outcome::kCallback);
  // The form decoding turns "a%2Bb%3D" into "a+b=".
  EXPECT_EQ(form.Get("token"), "a+b=");
  listener.Finish(200, "verified", GetTickCountMs() + 20000,
                  [] { return false; });
  browser.join();
  EXPECT_EQ(start, 200);
  EXPECT_EQ(page, "<p>page</p>");
  EXPECT_EQ(headers["Content-Security-Policy"], "default-src 'none'");
  EXPECT_EQ(as_get, 405);
  EXPECT_EQ(wrong, 400);
  EXPECT_EQ(twice, 400) << "a secret given twice counts as none";
  EXPECT_TRUE(split_ended);
  EXPECT_THAT(split_answer, ::testing::StartsWith("HTTP/1.1 303 See Other"));
  EXPECT_THAT(split_answer, ::testing::HasSubstr("Location: /done"));
  EXPECT_EQ(done, 200);
  EXPECT_EQ(done_page, "verified");
  EXPECT_EQ(posted, 0) << "the listener took a second post";
}

}  // namespace
}  // namespace browser
}  // namespace firebase
