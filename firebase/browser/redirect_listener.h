#ifndef FIREBASE_BROWSER_REDIRECT_LISTENER_H_
#define FIREBASE_BROWSER_REDIRECT_LISTENER_H_

#include <curl/curl.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "firebase/browser/loopback_socket.h"

namespace firebase {
namespace browser {

// The parameters of the one request a browser step waits for (the query
// of a redirect, or the form a page posts). A parameter given twice is
// kept as the empty text and flagged, so that a callback cannot smuggle a
// second state past the check.
struct RedirectCallback {
  std::map<std::string, std::string> parameters;
  bool repeated_parameter = false;
  // The value, or empty.
  std::string Get(const std::string& name) const;
  bool Has(const std::string& name) const;
};

// The largest request body the listener reads (a form a page posts).
inline constexpr size_t kMaxRequestBodyBytes = 64 * 1024;

// The head of one HTTP/1.x request as the listener reads it.
struct RequestHead {
  std::string method;
  // The request target up to "?", and what follows it (without the "?").
  std::string path;
  std::string query;
  // The head's bytes, blank line included, and the body's as its
  // Content-Length says (0 without one).
  size_t head_size = 0;
  size_t content_length = 0;
};

enum class HeadParse { kIncomplete, kComplete, kBad };

// Reads a request head from the bytes a connection has sent so far: the
// request line ("GET /path?query HTTP/1.1", an origin-form target) and
// header lines up to the blank line. kIncomplete while the blank line has
// not come (and the bytes are within the size a browser's head needs);
// kBad when they can never be a request, or announce a body the listener
// does not read: one given in chunks, larger than kMaxRequestBodyBytes, or
// with a Content-Length that is not one plain decimal number.
//
// Thread-safety: a pure function.
HeadParse ParseRequestHead(std::string_view received, RequestHead* head);

// A query ("a=1&b=x%20y") or a form body in the same encoding as its
// parameters: percent-decoded, "+" a blank, a name given twice kept empty
// and flagged.
//
// Thread-safety: a pure function.
RedirectCallback ParseCallbackQuery(std::string_view query);

// Listens on the loopback interface at a free port for the browser of one
// step (a sign-in, a verification): it serves the one-time start address
// the browser is opened on, takes the one request that ends the step (the
// callback), and shows the browser the end.
//
// - GET /start, the first time, answers with a redirect (ServeStart: the
//   authorization request, so that state, challenge and nonce never stand
//   on a command line) or with a page (ServeStartPage); a second request
//   for it ends the wait (whoever made the first may have read what the
//   start holds).
// - The callback is a request of the expected method and path whose key
//   parameter (in the query of a GET, in the form body of a POST) equals
//   the step's key (compared in constant time). Any other request of that
//   path gets a 400 page that names nothing, and the wait goes on: a forged
//   request can neither end the step nor free the port. The callback is
//   answered at once with a redirect to /done, so that what it carried
//   leaves the address bar (and a reload posts nothing again); Finish
//   serves /done.
// - Other paths (a favicon) get a 404.
// Every page goes out with a Content-Security-Policy that lets it run
// nothing and load nothing, but the start page's own policy.
// Several connections may be open at once (browsers open spare ones).
// One that sends nothing for the idle limit, or has not sent a whole
// request within a few seconds, is dropped; when too many are open, the
// newest silent one goes, never one that has begun a request.
//
// Thread-safety: used by one thread. Wait and Finish sleep in the calling
// thread's rest::internal::ThreadPoller, so another thread ends a wait
// with that poller's Signal after making `stop` true.
class RedirectListener {
 public:
  enum class Outcome {
    kCallback,
    kStopped,
    kTimedOut,
    kFailed,
    kStartRepeated
  };

  static constexpr int kDefaultIdleLimitMs = 5000;

  explicit RedirectListener(int idle_limit_ms = kDefaultIdleLimitMs);
  ~RedirectListener();
  RedirectListener(const RedirectListener&) = delete;
  RedirectListener& operator=(const RedirectListener&) = delete;

  // Starts listening on the first of `families` that can be had (RFC 8252
  // 7.3: 127.0.0.1, else [::1]); false when none.
  bool Open(std::vector<LoopbackFamily> families = {LoopbackFamily::kIpv4,
                                                    LoopbackFamily::kIpv6});
  int port() const { return port_; }
  // "http://127.0.0.1:<port>" or "http://[::1]:<port>".
  std::string origin() const;

  // Where GET /start sends the browser; without it (or a page) /start is
  // a 404.
  void ServeStart(std::string location) {
    start_location_ = std::move(location);
  }
  // The page GET /start shows, with the Content-Security-Policy it needs.
  void ServeStartPage(std::string html, std::string content_security_policy) {
    start_page_ = std::move(html);
    start_page_policy_ = std::move(content_security_policy);
  }

  // The request that ends the wait.
  struct Expected {
    // "GET": the parameters are the query's; "POST": the form body's.
    std::string method = "GET";
    std::string path;
    std::string key_name = "state";
    // Never matched when empty.
    std::string key;
  };

  // Waits for the callback, until `deadline_ms` (GetTickCountMs), until
  // `stop` answers true (asked at every wake-up), or until the start
  // address is asked for twice. The callback's parameters go to
  // `callback`.
  Outcome Wait(const Expected& expected, uint64_t deadline_ms,
               const std::function<bool()>& stop, RedirectCallback* callback);
  // A redirect's callback: a GET of `path` carrying `state`.
  Outcome Wait(const std::string& path, const std::string& state,
               uint64_t deadline_ms, const std::function<bool()>& stop,
               RedirectCallback* callback) {
    return Wait(Expected{"GET", path, "state", state}, deadline_ms, stop,
                callback);
  }

  // Shows the browser the end: `html` with `status`, to the one that asked
  // for the start address twice, or at /done to the one sent there by the
  // callback (waiting for it at most until `linger_deadline_ms` or a
  // stop). Then closes everything.
  void Finish(int status, const std::string& html, uint64_t linger_deadline_ms,
              const std::function<bool()>& stop);

  // Closes the listener and every connection.
  void Close();

 private:
  struct Peer {
    curl_socket_t socket;
    std::string received;
    uint64_t accepted_ms;
    uint64_t last_byte_ms;
    bool closed = false;
  };
  // What the serving loop does with a complete request; `take` keeps the
  // connection out of the loop (its socket then belongs to the caller).
  struct Handled {
    bool ends_wait = false;
    Outcome outcome = Outcome::kFailed;
    bool take = false;
  };
  // A complete request: its head and its body.
  using Handler = std::function<Handled(curl_socket_t, const RequestHead&,
                                        std::string_view body)>;

  // Serves requests with `handle` until it ends the wait, `deadline_ms`
  // passes or `stop` answers true.
  Outcome Serve(uint64_t deadline_ms, const std::function<bool()>& stop,
                const Handler& handle);
  void AcceptNewPeers(uint64_t now);
  // Reads what `peer` has sent; false when it is gone with nothing to say.
  bool ReadFrom(Peer* peer, uint64_t now);
  void DropPeer(size_t index);

  const int idle_limit_ms_;
  curl_socket_t listener_ = CURL_SOCKET_BAD;
  LoopbackFamily family_ = LoopbackFamily::kIpv4;
  int port_ = 0;
  std::vector<Peer> peers_;
  std::string start_location_;
  std::string start_page_;
  std::string start_page_policy_;
  bool start_served_ = false;
  // The callback was sent to /done, which Finish serves.
  bool done_pending_ = false;
  // The connection owed the end page directly (a repeated start).
  curl_socket_t final_peer_ = CURL_SOCKET_BAD;
};

}  // namespace browser
}  // namespace firebase

#endif  // FIREBASE_BROWSER_REDIRECT_LISTENER_H_
