// select, not WSAPoll: WSAPoll does not report a refused connection on
// older Windows 10 releases, which would leave a transfer waiting for its
// timeout. A larger set than winsock's default of 64 sockets, which must be
// declared before winsock2.h.
#define FD_SETSIZE 256
#include <winsock2.h>
#include <ws2tcpip.h>

#include "firebase/rest/socket_poll.h"

namespace firebase {
namespace rest {
namespace internal {

bool ThreadPoller::Open() {
  // A loopback UDP socket connected to itself: the system drops datagrams
  // from any other sender, so only Signal can wake it.
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s == INVALID_SOCKET) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof(address);
  u_long nonblocking = 1;
  auto* raw = reinterpret_cast<sockaddr*>(&address);
  if (bind(s, raw, sizeof(address)) != 0 || getsockname(s, raw, &length) != 0 ||
      connect(s, raw, sizeof(address)) != 0 ||
      ioctlsocket(s, FIONBIO, &nonblocking) != 0) {
    closesocket(s);
    return false;
  }
  wake_ = s;
  return true;
}

ThreadPoller::~ThreadPoller() {
  if (wake_ != CURL_SOCKET_BAD) closesocket(wake_);
}

bool ThreadPoller::Poll(int timeout_ms) {
  fd_set readable, writable, failed;
  FD_ZERO(&readable);
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(wake_, &readable);
  // Sockets beyond the set's size wait for a later poll; the caller's
  // timeout bounds how long.
  size_t watched =
      entries_.size() < FD_SETSIZE - 1 ? entries_.size() : FD_SETSIZE - 1;
  for (size_t i = 0; i < watched; ++i) {
    const PollEntry& entry = entries_[i];
    if (entry.watch & CURL_POLL_IN) FD_SET(entry.socket, &readable);
    if (entry.watch & CURL_POLL_OUT) FD_SET(entry.socket, &writable);
    // A refused connection shows here.
    FD_SET(entry.socket, &failed);
  }
  timeval limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  int count = select(0, &readable, &writable, &failed,
                     timeout_ms < 0 ? nullptr : &limit);
  for (size_t i = 0; i < entries_.size(); ++i) {
    PollEntry& entry = entries_[i];
    entry.ready = 0;
    if (count <= 0 || i >= watched) continue;
    if (FD_ISSET(entry.socket, &readable)) entry.ready |= CURL_CSELECT_IN;
    if (FD_ISSET(entry.socket, &writable)) entry.ready |= CURL_CSELECT_OUT;
    if (FD_ISSET(entry.socket, &failed)) entry.ready |= CURL_CSELECT_ERR;
  }
  if (count <= 0 || !FD_ISSET(wake_, &readable)) return false;
  char drained[16];
  while (recv(wake_, drained, sizeof(drained), 0) > 0) {
  }
  return true;
}

void ThreadPoller::Signal() {
  char one = 1;
  send(wake_, &one, 1, 0);
}

}  // namespace internal
}  // namespace rest
}  // namespace firebase
