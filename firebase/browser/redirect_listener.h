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

// The query of the one redirect a browser sign-in waits for. A parameter
// given twice is kept as the empty text and flagged, so that a callback
// cannot smuggle a second state past the check.
struct RedirectCallback {
  std::map<std::string, std::string> parameters;
  bool repeated_parameter = false;
  // The value, or empty.
  std::string Get(const std::string& name) const;
  bool Has(const std::string& name) const;
};

// The head of one HTTP/1.x request as the listener reads it.
struct RequestHead {
  std::string method;
  // The request target up to "?", and what follows it (without the "?").
  std::string path;
  std::string query;
};

enum class HeadParse { kIncomplete, kComplete, kBad };

// Reads a request head from the bytes a connection has sent so far: the
// request line ("GET /path?query HTTP/1.1", an origin-form target) and
// header lines up to the blank line. kIncomplete while the blank line has
// not come (and the bytes are within the size a browser's head needs);
// kBad when they can never be a request.
//
// Thread-safety: a pure function.
HeadParse ParseRequestHead(std::string_view received, RequestHead* head);

// A query ("a=1&b=x%20y") as its parameters: percent-decoded, "+" a blank,
// a name given twice kept empty and flagged.
//
// Thread-safety: a pure function.
RedirectCallback ParseCallbackQuery(std::string_view query);

// Listens on the loopback interface at a free port for the browser of one
// sign-in: it serves the one-time start address that sends the browser to
// the provider, takes the provider's redirect back (the callback), and
// shows the browser the end of the sign-in.
//
// - GET /start, the first time, answers with a redirect to the
//   authorization request, so that the request (state, challenge, nonce)
//   never stands on a command line; a second request for it ends the wait
//   (whoever made the first may have read the state).
// - The callback is a GET of the redirect path whose "state" equals the
//   flow's (compared in constant time). Any other GET of that path gets a
//   400 page that names nothing, and the wait goes on: a forged request
//   can neither end the sign-in nor free the port. The callback is
//   answered at once with a redirect to /done, so that code and state
//   leave the address bar; Finish serves /done.
// - Other paths (a favicon) get a 404.
// Several connections may be open at once (browsers open spare ones).
// One that sends nothing for the idle limit, or has not sent a whole head
// within a few seconds, is dropped; when too many are open, the newest
// silent one goes, never one that has begun a request.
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

  // Where GET /start sends the browser; without it /start is a 404.
  void ServeStart(std::string location) {
    start_location_ = std::move(location);
  }

  // Waits for the callback on `path` carrying `state`, until `deadline_ms`
  // (GetTickCountMs), until `stop` answers true (asked at every wake-up),
  // or until the start address is asked for twice.
  Outcome Wait(const std::string& path, const std::string& state,
               uint64_t deadline_ms, const std::function<bool()>& stop,
               RedirectCallback* callback);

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
  using Handler = std::function<Handled(curl_socket_t, const RequestHead&)>;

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
  bool start_served_ = false;
  // The callback was sent to /done, which Finish serves.
  bool done_pending_ = false;
  // The connection owed the end page directly (a repeated start).
  curl_socket_t final_peer_ = CURL_SOCKET_BAD;
};

// HTML text with &, <, >, " and ' escaped.
std::string EscapeHtml(const std::string& text);

}  // namespace browser
}  // namespace firebase

#endif  // FIREBASE_BROWSER_REDIRECT_LISTENER_H_
