#include <winsock2.h>
#include <ws2tcpip.h>

#include "firebase/auth/loopback_socket.h"
#include "firebase/base/tick_count.h"

namespace firebase {
namespace auth {

namespace {

bool MakeNonBlocking(SOCKET s) {
  u_long nonblocking = 1;
  return ioctlsocket(s, FIONBIO, &nonblocking) == 0;
}

}  // namespace

curl_socket_t ListenOnLoopback(int* port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return CURL_SOCKET_BAD;
  // No other process may take over the port while we listen on it.
  BOOL exclusive = TRUE;
  // The return value is ignored, so if the option cannot be set the listener still goes on without
  // it.
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
             reinterpret_cast<const char*>(&exclusive), sizeof(exclusive));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  // Winsock's getsockname takes an int length rather than socklen_t.
  int length = sizeof(address);
  auto* raw = reinterpret_cast<sockaddr*>(&address);
  if (bind(s, raw, sizeof(address)) != 0 || listen(s, 8) != 0 ||
      getsockname(s, raw, &length) != 0 || !MakeNonBlocking(s)) {
    closesocket(s);
    return CURL_SOCKET_BAD;
  }
  *port = ntohs(address.sin_port);
  return s;
}

curl_socket_t AcceptPeer(curl_socket_t listener) {
  SOCKET s = accept(listener, nullptr, nullptr);
  if (s == INVALID_SOCKET) return CURL_SOCKET_BAD;
  // The accepted socket is set non-blocking explicitly; if that fails it is closed so that no
  // blocking socket is returned.
  if (!MakeNonBlocking(s)) {
    closesocket(s);
    return CURL_SOCKET_BAD;
  }
  return s;
}

long ReceiveSome(curl_socket_t socket, char* buffer, size_t size) {
  // `size` is narrowed to int for Winsock's recv; unlike the POSIX version there is no EINTR
  // retry.
  int got = recv(socket, buffer, static_cast<int>(size), 0);
  if (got >= 0) return got;
  return WSAGetLastError() == WSAEWOULDBLOCK ? -1 : -2;
}

bool SendAll(curl_socket_t socket, std::string_view data, int timeout_ms) {
  const uint64_t deadline = GetTickCountMs() + timeout_ms;
  while (!data.empty()) {
    // No MSG_NOSIGNAL here: Windows raises no SIGPIPE on a closed peer.
    int sent = send(socket, data.data(), static_cast<int>(data.size()), 0);
    if (sent > 0) {
      data.remove_prefix(static_cast<size_t>(sent));
      continue;
    }
    if (sent < 0 && WSAGetLastError() != WSAEWOULDBLOCK) return false;
    uint64_t now = GetTickCountMs();
    if (now >= deadline) return false;
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(socket, &writable);
    uint64_t left = deadline - now;
    // Splits the remaining milliseconds into seconds and microseconds: 1500 ms left gives {1,
    // 500000}.
    timeval limit{static_cast<long>(left / 1000),
                  static_cast<long>((left % 1000) * 1000)};
    // Winsock ignores select's first argument; the result is ignored as the loop retries and
    // rechecks the deadline.
    select(0, nullptr, &writable, nullptr, &limit);
  }
  return true;
}

void CloseSocket(curl_socket_t socket) {
  if (socket != CURL_SOCKET_BAD) closesocket(socket);
}

}  // namespace auth
}  // namespace firebase
