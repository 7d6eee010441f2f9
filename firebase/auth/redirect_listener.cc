/*
 * Waits, in the calling thread's poller, for one browser request on a loopback HTTP/1.1 listener.
 * Wait accepts connections into `peers_` and appends what each sends until a full request head
 * arrives. Heads that are malformed, for another path, or not GET are answered 400, 404 or 405 and
 * dropped. The first GET of the path is returned with its query parsed into a RedirectCallback.
 * Its connection stays in `callback_peer_` and the listening socket is closed, so Answer must
 * follow to reply; Close and the destructor release whatever is left.
 */
#include "firebase/auth/redirect_listener.h"

#include <algorithm>

#include "firebase/auth/loopback_socket.h"
#include "firebase/base/log.h"
#include "firebase/base/tick_count.h"
#include "firebase/rest/socket_poll.h"

namespace firebase {
namespace auth {

namespace {

// A browser's request head is well under this; more is not a browser.
constexpr size_t kMaxHeadBytes = 16 * 1024;
// Spare connections a browser may hold open; beyond this the oldest goes.
constexpr size_t kMaxPeers = 16;
// How long a reply may wait for a browser that does not read.
constexpr int kReplyTimeoutMs = 2000;

// One hex digit in either case, or -1; 'b' and 'B' both give 11.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decoding of a query component, "+" as a blank.
std::string DecodeComponent(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // A '%' not followed by two hex digits is kept as it stands: "a%2Bb+c" gives "a+b c", while
  // "100%" and "%zz" pass through unchanged.
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 +
                                      HexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Name and value are decoded apart, so an encoded '&' or '=' stays data; a pair without '=' gets
// an empty value, and empty segments such as a trailing '&' are skipped. A repeated name is
// emptied and flagged: "state=a&state=b" leaves state "" with repeated_parameter true.
void ParseQuery(const std::string& query, RedirectCallback* callback) {
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    std::string pair = query.substr(start, end - start);
    if (!pair.empty()) {
      size_t equals = pair.find('=');
      std::string name = DecodeComponent(pair.substr(0, equals));
      std::string value = equals == std::string::npos
                              ? std::string()
                              : DecodeComponent(pair.substr(equals + 1));
      auto [entry, inserted] = callback->parameters.emplace(name, value);
      if (!inserted) {
        entry->second.clear();
        callback->repeated_parameter = true;
      }
    }
    start = end + 1;
  }
}

// Only the statuses this file sends have their own reason phrase; any other is sent as "Error".
const char* StatusText(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    default:
      return "Error";
  }
}

}  // namespace

std::string RedirectCallback::Get(const std::string& name) const {
  auto found = parameters.find(name);
  return found == parameters.end() ? std::string() : found->second;
}

std::string EscapeHtml(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

RedirectListener::~RedirectListener() { Close(); }

bool RedirectListener::Open() {
  listener_ = ListenOnLoopback(&port_);
  return listener_ != CURL_SOCKET_BAD;
}

// Reads the request line only: "GET /callback?code=1 HTTP/1.1" gives method "GET" and target
// "/callback?code=1". Until the blank line ending the head arrives it asks for more, and calls the
// peer bad once more than kMaxHeadBytes (16 KiB) arrived.
bool RedirectListener::ParseHead(const Peer& peer, std::string* method,
                                 std::string* target, bool* bad) {
  *bad = false;
  size_t end = peer.received.find("\r\n\r\n");
  if (end == std::string::npos) {
    *bad = peer.received.size() > kMaxHeadBytes;
    return false;
  }
  size_t line_end = peer.received.find("\r\n");
  std::string line = peer.received.substr(0, line_end);
  size_t first = line.find(' ');
  size_t second =
      first == std::string::npos ? first : line.find(' ', first + 1);
  if (second == std::string::npos ||
      line.compare(second + 1, 5, "HTTP/") != 0) {
    *bad = true;
    return false;
  }
  *method = line.substr(0, first);
  *target = line.substr(first + 1, second - first - 1);
  return true;
}

void RedirectListener::Reply(curl_socket_t socket, int status,
                             const std::string& html) {
  // Connection: close with the exact Content-Length tells the browser nothing more comes on this
  // socket; SendAll is given kReplyTimeoutMs (2000 ms) for a browser that does not read.
  std::string response = "HTTP/1.1 " + std::to_string(status) + " " +
                         StatusText(status) +
                         "\r\nContent-Type: text/html; charset=utf-8"
                         "\r\nCache-Control: no-store"
                         "\r\nReferrer-Policy: no-referrer"
                         "\r\nConnection: close\r\nContent-Length: " +
                         std::to_string(html.size()) + "\r\n\r\n" + html;
  SendAll(socket, response, kReplyTimeoutMs);
}

// Erases in place, so the loops over `peers_` do not advance the index after a Drop.
void RedirectListener::Drop(size_t index) {
  CloseSocket(peers_[index].socket);
  peers_.erase(peers_.begin() + static_cast<long>(index));
}

RedirectListener::Outcome RedirectListener::Wait(
    const std::string& path, uint64_t deadline_ms,
    const std::function<bool()>& stop, RedirectCallback* callback) {
  rest::internal::ThreadPoller* poller =
      rest::internal::ThreadPoller::ForThisThread();
  // After a failed Open, or once a callback has closed the listener, there is nothing to wait on.
  if (listener_ == CURL_SOCKET_BAD || poller == nullptr) {
    return Outcome::kFailed;
  }
  while (true) {
    if (stop()) return Outcome::kStopped;
    uint64_t now = GetTickCountMs();
    if (now >= deadline_ms) return Outcome::kTimedOut;
    std::vector<rest::internal::PollEntry>& entries = poller->entries();
    entries.clear();
    entries.push_back({listener_, CURL_POLL_IN});
    for (const Peer& peer : peers_)
      entries.push_back({peer.socket, CURL_POLL_IN});
    uint64_t left = deadline_ms - now;
    // Sleeps at most 60000 ms at a time: with 90000 ms left it polls 60000, wakes, checks `stop`
    // and the clock, then polls the remaining 30000.
    poller->Poll(left > 60000 ? 60000 : static_cast<int>(left));
    // New connections first, then whatever arrived on the open ones.
    while (true) {
      curl_socket_t peer = AcceptPeer(listener_);
      if (peer == CURL_SOCKET_BAD) break;
      // With kMaxPeers (16) connections open, a 17th evicts index 0, the oldest.
      if (peers_.size() >= kMaxPeers) Drop(0);
      peers_.push_back({peer, std::string()});
    }
    for (size_t i = 0; i < peers_.size();) {
      char buffer[4096];
      long got = ReceiveSome(peers_[i].socket, buffer, sizeof(buffer));
      // 0 and -2 end the connection; any other negative count keeps the peer and re-checks the
      // bytes it already had.
      if (got == 0 || got == -2) {
        Drop(i);
        continue;
      }
      if (got > 0) peers_[i].received.append(buffer, static_cast<size_t>(got));
      std::string method, target;
      bool bad = false;
      if (!ParseHead(peers_[i], &method, &target, &bad)) {
        if (bad) {
          Reply(peers_[i].socket, 400,
                "<!doctype html><title>Bad request</title>");
          Drop(i);
          continue;
        }
        ++i;
        continue;
      }
      size_t question = target.find('?');
      std::string target_path = target.substr(0, question);
      // Compared exactly and without the query, so "/callback/" does not match "/callback".
      if (target_path != path) {
        // A favicon or a stray request: not the callback.
        Reply(peers_[i].socket, 404, "<!doctype html><title>Not found</title>");
        Drop(i);
        continue;
      }
      if (method != "GET") {
        Reply(peers_[i].socket, 405,
              "<!doctype html><title>Method not allowed</title>");
        Drop(i);
        continue;
      }
      *callback = RedirectCallback();
      if (question != std::string::npos) {
        ParseQuery(target.substr(question + 1), callback);
      }
      // Taken out of `peers_` so that Close does not close it twice; Answer replies on it.
      callback_peer_ = peers_[i].socket;
      peers_.erase(peers_.begin() + static_cast<long>(i));
      // Exactly one callback: nobody else gets through.
      CloseSocket(listener_);
      listener_ = CURL_SOCKET_BAD;
      return Outcome::kCallback;
    }
  }
}

// Without a pending callback only Close runs.
void RedirectListener::Answer(int status, const std::string& html) {
  if (callback_peer_ != CURL_SOCKET_BAD) {
    Reply(callback_peer_, status, html);
    CloseSocket(callback_peer_);
    callback_peer_ = CURL_SOCKET_BAD;
  }
  Close();
}

void RedirectListener::Close() {
  CloseSocket(listener_);
  listener_ = CURL_SOCKET_BAD;
  for (const Peer& peer : peers_) CloseSocket(peer.socket);
  peers_.clear();
  CloseSocket(callback_peer_);
  callback_peer_ = CURL_SOCKET_BAD;
}

}  // namespace auth
}  // namespace firebase
