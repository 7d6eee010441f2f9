#ifndef FIREBASE_AUTH_REDIRECT_LISTENER_H_
#define FIREBASE_AUTH_REDIRECT_LISTENER_H_

#include <curl/curl.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace firebase {
namespace auth {

// The query of the one redirect a browser sign-in waits for. A parameter
// given twice is kept as the empty text and flagged, so that a callback
// cannot smuggle a second state past the check.
struct RedirectCallback {
  std::map<std::string, std::string> parameters;
  bool repeated_parameter = false;
  // The value, or empty.
  std::string Get(const std::string& name) const;
};

// Listens on 127.0.0.1 at a free port for the browser's redirect at the
// end of a sign-in. Several connections may be open at once (browsers
// open spare ones); the first GET of the expected path is the callback,
// other paths are answered 404 and the wait goes on. After the callback
// (answered with Answer) or at destruction the listener and every
// connection are closed, so a second callback finds nobody.
//
// Thread-safety: used by one thread. Wait sleeps in the calling thread's
// rest::internal::ThreadPoller, so another thread ends a wait with that
// poller's Signal after making `stop` true.
class RedirectListener {
 public:
  enum class Outcome { kCallback, kStopped, kTimedOut, kFailed };

  RedirectListener() = default;
  ~RedirectListener();
  RedirectListener(const RedirectListener&) = delete;
  RedirectListener& operator=(const RedirectListener&) = delete;

  // Starts listening; false when no socket could be had.
  bool Open();
  int port() const { return port_; }

  // Waits for a GET of `path` until `deadline_ms` (GetTickCountMs), or
  // until `stop` answers true (asked at every wake-up).
  Outcome Wait(const std::string& path, uint64_t deadline_ms,
               const std::function<bool()>& stop, RedirectCallback* callback);

  // Sends the callback's browser `html` with `status` and closes
  // everything. Without a pending callback it only closes.
  void Answer(int status, const std::string& html);

  // Closes the listener and every connection.
  void Close();

 private:
  struct Peer {
    curl_socket_t socket;
    std::string received;
  };

  // A complete request head in `peer`: true with the target filled.
  // False while it is incomplete; `bad` when it can never be a request.
  static bool ParseHead(const Peer& peer, std::string* method,
                        std::string* target, bool* bad);
  void Reply(curl_socket_t socket, int status, const std::string& html);
  void Drop(size_t index);

  curl_socket_t listener_ = CURL_SOCKET_BAD;
  int port_ = 0;
  std::vector<Peer> peers_;
  // The connection that delivered the callback, waiting for Answer.
  curl_socket_t callback_peer_ = CURL_SOCKET_BAD;
};

// HTML text with &, <, >, " and ' escaped.
std::string EscapeHtml(const std::string& text);

}  // namespace auth
}  // namespace firebase

#endif  // FIREBASE_AUTH_REDIRECT_LISTENER_H_
