#include "firebase/browser/redirect_listener.h"

#include <algorithm>
#include <optional>

#include "firebase/base/tick_count.h"
#include "firebase/browser/oauth_crypto.h"
#include "firebase/browser/url_encoding.h"
#include "firebase/rest/socket_poll.h"

namespace firebase {
namespace browser {

namespace {

// A browser's request head is well under this; more is not a browser.
constexpr size_t kMaxHeadBytes = 16 * 1024;
// Connections a browser may hold open at once.
constexpr size_t kMaxPeers = 16;
// A whole request arrives within this of the connection, or the
// connection goes (a peer trickling bytes to hold a place).
constexpr uint64_t kHeadLimitMs = 10000;
// How long a reply may wait for a browser that does not read.
constexpr int kReplyTimeoutMs = 2000;

constexpr char kStartPath[] = "/start";
constexpr char kDonePath[] = "/done";

// RFC 9110's token characters (methods, header names).
bool IsTokenChar(char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
      (c >= 'A' && c <= 'Z')) {
    return true;
  }
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar);
}

// An origin-form target: "/" and visible ASCII, no fragment.
bool IsOriginForm(std::string_view target) {
  if (target.empty() || target[0] != '/') return false;
  for (char c : target) {
    auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7f || c == '#') return false;
  }
  return true;
}

bool IsHttpVersion(std::string_view version) {
  return version.size() == 8 && version.substr(0, 5) == "HTTP/" &&
         version[5] >= '0' && version[5] <= '9' && version[6] == '.' &&
         version[7] >= '0' && version[7] <= '9';
}

// ASCII letters compared without case (header names).
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? a[i] - 'A' + 'a' : a[i];
    char y = b[i] >= 'A' && b[i] <= 'Z' ? b[i] - 'A' + 'a' : b[i];
    if (x != y) return false;
  }
  return true;
}

// A header's value without the blanks around it.
std::string_view HeaderValue(std::string_view line) {
  std::string_view value = line.substr(line.find(':') + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
    value.remove_prefix(1);
  }
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
    value.remove_suffix(1);
  }
  return value;
}

// A Content-Length the listener reads: digits only, within the body
// limit. Nothing otherwise.
std::optional<size_t> BodyLength(std::string_view value) {
  if (value.empty() || value.size() > 6) return std::nullopt;
  size_t length = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    length = length * 10 + static_cast<size_t>(c - '0');
  }
  if (length > kMaxRequestBodyBytes) return std::nullopt;
  return length;
}

// "Name: value", the value without line breaks or NUL.
bool IsHeaderLine(std::string_view line) {
  size_t colon = line.find(':');
  if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) {
    return false;
  }
  for (char c : line.substr(colon + 1)) {
    if (c == '\r' || c == '\n' || c == '\0') return false;
  }
  return true;
}

const char* StatusText(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 303:
      return "See Other";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    default:
      return "Error";
  }
}

// What the listener's own pages may do: show themselves, nothing more (no
// script, no fetch, no form, no frame around them).
constexpr char kPagePolicy[] =
    "default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; "
    "form-action 'none'; frame-ancestors 'none'";

// One answer, and the connection is closed after it. Nothing of the step
// is cached, and no page names where it came from.
void Reply(curl_socket_t socket, int status, const std::string& html,
           const std::string& location = std::string(),
           const std::string& policy = kPagePolicy) {
  std::string response =
      "HTTP/1.1 " + std::to_string(status) + " " + StatusText(status) + "\r\n";
  if (!location.empty()) response += "Location: " + location + "\r\n";
  response += "Content-Security-Policy: " + policy +
              "\r\nX-Content-Type-Options: nosniff"
              "\r\nContent-Type: text/html; charset=utf-8"
              "\r\nCache-Control: no-store"
              "\r\nReferrer-Policy: no-referrer"
              "\r\nConnection: close\r\nContent-Length: " +
              std::to_string(html.size()) + "\r\n\r\n" + html;
  SendAll(socket, response, kReplyTimeoutMs);
}

const char kBadRequestPage[] =
    "<!doctype html><title>Bad request</title>"
    "<h1>Bad request</h1>";
const char kNotFoundPage[] = "<!doctype html><title>Not found</title>";

}  // namespace

HeadParse ParseRequestHead(std::string_view received, RequestHead* head) {
  size_t end = received.find("\r\n\r\n");
  if (end == std::string_view::npos) {
    return received.size() > kMaxHeadBytes ? HeadParse::kBad
                                           : HeadParse::kIncomplete;
  }
  if (end > kMaxHeadBytes) return HeadParse::kBad;
  std::string_view text = received.substr(0, end + 2);
  size_t line_end = text.find("\r\n");
  std::string_view line = text.substr(0, line_end);
  size_t first = line.find(' ');
  size_t second =
      first == std::string_view::npos ? first : line.find(' ', first + 1);
  if (second == std::string_view::npos ||
      line.find(' ', second + 1) != std::string_view::npos) {
    return HeadParse::kBad;
  }
  std::string_view method = line.substr(0, first);
  std::string_view target = line.substr(first + 1, second - first - 1);
  if (!IsToken(method) || !IsOriginForm(target) ||
      !IsHttpVersion(line.substr(second + 1))) {
    return HeadParse::kBad;
  }
  // Header lines: each "Name: value", no folding, no stray line breaks.
  // A body is read only when one Content-Length says how long it is.
  std::optional<size_t> content_length;
  size_t at = line_end + 2;
  while (at < text.size()) {
    size_t next = text.find("\r\n", at);
    std::string_view header = text.substr(at, next - at);
    if (!IsHeaderLine(header)) return HeadParse::kBad;
    std::string_view name = header.substr(0, header.find(':'));
    if (EqualsIgnoringCase(name, "Transfer-Encoding")) return HeadParse::kBad;
    if (EqualsIgnoringCase(name, "Content-Length")) {
      std::optional<size_t> length = BodyLength(HeaderValue(header));
      if (!length || content_length) return HeadParse::kBad;
      content_length = length;
    }
    at = next + 2;
  }
  size_t question = target.find('?');
  head->method = std::string(method);
  head->path = std::string(target.substr(0, question));
  head->query = question == std::string_view::npos
                    ? std::string()
                    : std::string(target.substr(question + 1));
  head->head_size = end + 4;
  head->content_length = content_length.value_or(0);
  return HeadParse::kComplete;
}

RedirectCallback ParseCallbackQuery(std::string_view query) {
  RedirectCallback callback;
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    std::string_view pair = query.substr(start, end - start);
    if (!pair.empty()) {
      size_t equals = pair.find('=');
      std::string name = FormDecode(pair.substr(0, equals));
      std::string value = equals == std::string_view::npos
                              ? std::string()
                              : FormDecode(pair.substr(equals + 1));
      auto [entry, inserted] = callback.parameters.emplace(name, value);
      if (!inserted) {
        entry->second.clear();
        callback.repeated_parameter = true;
      }
    }
    start = end + 1;
  }
  return callback;
}

std::string RedirectCallback::Get(const std::string& name) const {
  auto found = parameters.find(name);
  return found == parameters.end() ? std::string() : found->second;
}

bool RedirectCallback::Has(const std::string& name) const {
  return parameters.count(name) != 0;
}

RedirectListener::RedirectListener(int idle_limit_ms)
    : idle_limit_ms_(idle_limit_ms) {}

RedirectListener::~RedirectListener() { Close(); }

bool RedirectListener::Open(std::vector<LoopbackFamily> families) {
  for (LoopbackFamily family : families) {
    listener_ = ListenOnLoopback(family, &port_);
    if (listener_ != CURL_SOCKET_BAD) {
      family_ = family;
      return true;
    }
  }
  return false;
}

std::string RedirectListener::origin() const {
  return (family_ == LoopbackFamily::kIpv6 ? "http://[::1]:"
                                           : "http://127.0.0.1:") +
         std::to_string(port_);
}

void RedirectListener::DropPeer(size_t index) {
  CloseSocket(peers_[index].socket);
  peers_.erase(peers_.begin() + static_cast<long>(index));
}

bool RedirectListener::ReadFrom(Peer* peer, uint64_t now) {
  char buffer[4096];
  long got = ReceiveSome(peer->socket, buffer, sizeof(buffer));
  if (got > 0) {
    peer->received.append(buffer, static_cast<size_t>(got));
    peer->last_byte_ms = now;
  } else if (got == 0 || got == -2) {
    // Gone; what it sent before is still read (a request sent just
    // before the close).
    peer->closed = true;
  }
  return !(peer->closed && peer->received.empty());
}

void RedirectListener::AcceptNewPeers(uint64_t now) {
  while (true) {
    curl_socket_t socket = AcceptPeer(listener_);
    if (socket == CURL_SOCKET_BAD) return;
    peers_.push_back(Peer{socket, std::string(), now, now});
    // At once: a request already under way counts as one.
    if (!ReadFrom(&peers_.back(), now)) {
      DropPeer(peers_.size() - 1);
      continue;
    }
    if (peers_.size() <= kMaxPeers) continue;
    // Full: the newest silent connection goes (it may be this one); one
    // that has begun a request stays.
    size_t victim = peers_.size() - 1;
    for (size_t i = peers_.size(); i-- > 0;) {
      if (peers_[i].received.empty()) {
        victim = i;
        break;
      }
    }
    DropPeer(victim);
  }
}

RedirectListener::Outcome RedirectListener::Serve(
    uint64_t deadline_ms, const std::function<bool()>& stop,
    const Handler& handle) {
  rest::internal::ThreadPoller* poller =
      rest::internal::ThreadPoller::ForThisThread();
  if (listener_ == CURL_SOCKET_BAD || poller == nullptr) {
    return Outcome::kFailed;
  }
  while (true) {
    if (stop()) return Outcome::kStopped;
    uint64_t now = GetTickCountMs();
    if (now >= deadline_ms) return Outcome::kTimedOut;
    // Silent or trickling connections go; the next such end bounds the
    // sleep.
    uint64_t wake_at = deadline_ms;
    for (size_t i = 0; i < peers_.size();) {
      uint64_t ends = std::min(peers_[i].last_byte_ms + idle_limit_ms_,
                               peers_[i].accepted_ms + kHeadLimitMs);
      if (now >= ends) {
        DropPeer(i);
        continue;
      }
      wake_at = std::min(wake_at, ends);
      ++i;
    }
    std::vector<rest::internal::PollEntry>& entries = poller->entries();
    entries.clear();
    entries.push_back({listener_, CURL_POLL_IN});
    for (const Peer& peer : peers_) {
      entries.push_back({peer.socket, CURL_POLL_IN});
    }
    uint64_t left = wake_at - now;
    poller->Poll(left > 60000 ? 60000 : static_cast<int>(left));
    now = GetTickCountMs();
    AcceptNewPeers(now);
    for (size_t i = 0; i < peers_.size();) {
      Peer& peer = peers_[i];
      if (!peer.closed && !ReadFrom(&peer, now)) {
        DropPeer(i);
        continue;
      }
      RequestHead head;
      HeadParse parse = ParseRequestHead(peer.received, &head);
      if (parse == HeadParse::kIncomplete) {
        if (peer.closed) {
          DropPeer(i);
        } else {
          ++i;
        }
        continue;
      }
      if (parse == HeadParse::kBad) {
        Reply(peer.socket, 400, kBadRequestPage);
        DropPeer(i);
        continue;
      }
      // The body, when the head announces one, comes whole or not at all.
      if (peer.received.size() < head.head_size + head.content_length) {
        if (peer.closed) {
          DropPeer(i);
        } else {
          ++i;
        }
        continue;
      }
      std::string_view body = std::string_view(peer.received)
                                  .substr(head.head_size, head.content_length);
      Handled handled = handle(peer.socket, head, body);
      if (handled.take) {
        peers_.erase(peers_.begin() + static_cast<long>(i));
      } else {
        DropPeer(i);
      }
      if (handled.ends_wait) return handled.outcome;
    }
  }
}

RedirectListener::Outcome RedirectListener::Wait(
    const Expected& expected, uint64_t deadline_ms,
    const std::function<bool()>& stop, RedirectCallback* callback) {
  return Serve(
      deadline_ms, stop,
      [&](curl_socket_t socket, const RequestHead& head,
          std::string_view body) -> Handled {
        const bool has_start = !start_location_.empty() || !start_page_.empty();
        if (head.path == kStartPath && has_start) {
          if (start_served_) {
            // Somebody else may have read what the start holds: the step
            // ends, and this browser is told so by Finish.
            final_peer_ = socket;
            return Handled{true, Outcome::kStartRepeated, true};
          }
          start_served_ = true;
          if (!start_location_.empty()) {
            Reply(socket, 303, "", start_location_);
          } else {
            Reply(socket, 200, start_page_, "", start_page_policy_);
          }
          return Handled();
        }
        if (head.path != expected.path) {
          // A favicon or a stray request.
          Reply(socket, 404, kNotFoundPage);
          return Handled();
        }
        if (head.method != expected.method) {
          Reply(socket, 405,
                "<!doctype html><title>Method not allowed</title>");
          return Handled();
        }
        RedirectCallback candidate = ParseCallbackQuery(
            expected.method == "POST" ? body : std::string_view(head.query));
        // Only the callback that answers this step is the callback; a
        // repeated key reads as empty and fails here too.
        std::string given = candidate.Get(expected.key_name);
        if (expected.key.empty() || !ConstantTimeEquals(given, expected.key)) {
          Reply(socket, 400, kBadRequestPage);
          return Handled();
        }
        *callback = std::move(candidate);
        Reply(socket, 303, "", kDonePath);
        done_pending_ = true;
        return Handled{true, Outcome::kCallback, false};
      });
}

void RedirectListener::Finish(int status, const std::string& html,
                              uint64_t linger_deadline_ms,
                              const std::function<bool()>& stop) {
  if (final_peer_ != CURL_SOCKET_BAD) {
    Reply(final_peer_, status, html);
  } else if (done_pending_) {
    Serve(linger_deadline_ms, stop,
          [&](curl_socket_t socket, const RequestHead& head,
              std::string_view) -> Handled {
            if (head.path == kDonePath && head.method == "GET") {
              Reply(socket, status, html);
              return Handled{true, Outcome::kCallback, false};
            }
            Reply(socket, 404, kNotFoundPage);
            return Handled();
          });
  }
  Close();
}

void RedirectListener::Close() {
  CloseSocket(listener_);
  listener_ = CURL_SOCKET_BAD;
  for (const Peer& peer : peers_) CloseSocket(peer.socket);
  peers_.clear();
  CloseSocket(final_peer_);
  final_peer_ = CURL_SOCKET_BAD;
  done_pending_ = false;
}

}  // namespace browser
}  // namespace firebase
