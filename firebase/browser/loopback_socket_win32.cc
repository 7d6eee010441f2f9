#include <winsock2.h>
#include <ws2tcpip.h>
// winsock2.h first.
#include <windows.h>

#include "firebase/base/tick_count.h"
#include "firebase/browser/loopback_socket.h"

// Windows 7 SP1 and later; older headers may lack the name.
#ifndef WSA_FLAG_NO_HANDLE_INHERIT
#define WSA_FLAG_NO_HANDLE_INHERIT 0x80
#endif

namespace firebase {
namespace browser {

namespace {

constexpr int kBacklog = 64;

// FIONBIO with a nonzero value switches the socket to non-blocking mode. False when Winsock
// refuses.
bool MakeNonBlocking(SOCKET s) {
  u_long nonblocking = 1;
  return ioctlsocket(s, FIONBIO, &nonblocking) == 0;
}

// Programs the process starts get none of its sockets.
bool KeepFromChildren(SOCKET s) {
  // Clears the inherit flag, since sockets from accept() are not made with
  // WSA_FLAG_NO_HANDLE_INHERIT.
  return SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT,
                              0) != 0;
}

}  // namespace

curl_socket_t ListenOnLoopback(LoopbackFamily family, int* port) {
  const bool v6 = family == LoopbackFamily::kIpv6;
  SOCKET s =
      WSASocketW(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                 WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return CURL_SOCKET_BAD;
  // No other process may take over the port while we listen on it: a
  // listener without this guarantee is no listener for a sign-in.
  BOOL exclusive = TRUE;
  // SO_EXCLUSIVEADDRUSE has to be set before bind to take effect, so a failure here ends the
  // attempt.
  if (setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                 reinterpret_cast<const char*>(&exclusive),
                 sizeof(exclusive)) != 0) {
    closesocket(s);
    return CURL_SOCKET_BAD;
  }
  sockaddr_storage address{};
  // The zeroed address leaves the port at 0, so bind lets the system pick one. getsockname then
  // rewrites the address with that port.
  int length;
  if (v6) {
    DWORD only = 1;
    setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY,
               reinterpret_cast<const char*>(&only), sizeof(only));
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
    in6->sin6_family = AF_INET6;
    in6->sin6_addr = in6addr_loopback;
    length = sizeof(sockaddr_in6);
  } else {
    auto* in4 = reinterpret_cast<sockaddr_in*>(&address);
    in4->sin_family = AF_INET;
    in4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    length = sizeof(sockaddr_in);
  }
  auto* raw = reinterpret_cast<sockaddr*>(&address);
  if (bind(s, raw, length) != 0 || listen(s, kBacklog) != 0 ||
      getsockname(s, raw, &length) != 0 || !MakeNonBlocking(s)) {
    closesocket(s);
    return CURL_SOCKET_BAD;
  }
  *port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                   : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  return s;
}

curl_socket_t AcceptPeer(curl_socket_t listener) {
  SOCKET s = accept(listener, nullptr, nullptr);
  if (s == INVALID_SOCKET) return CURL_SOCKET_BAD;
  // A socket that cannot be kept from children or made non-blocking is closed rather than handed
  // out.
  if (!KeepFromChildren(s) || !MakeNonBlocking(s)) {
    closesocket(s);
    return CURL_SOCKET_BAD;
  }
  return s;
}

long ReceiveSome(curl_socket_t socket, char* buffer, size_t size) {
  int got = recv(socket, buffer, static_cast<int>(size), 0);
  if (got >= 0) return got;
  // Any error other than WSAEWOULDBLOCK, a reset included, reads as -2.
  return WSAGetLastError() == WSAEWOULDBLOCK ? -1 : -2;
}

bool SendAll(curl_socket_t socket, std::string_view data, int timeout_ms) {
  const uint64_t deadline = GetTickCountMs() + timeout_ms;
  while (!data.empty()) {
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
    // Splits the milliseconds left into a timeval. For 2500 ms left, that is {2, 500000}.
    uint64_t left = deadline - now;
    timeval limit{static_cast<long>(left / 1000),
                  static_cast<long>((left % 1000) * 1000)};
    // Winsock ignores select's first argument. When the wait times out, the loop tries send once
    // more, then finds the deadline passed and returns false.
    select(0, nullptr, &writable, nullptr, &limit);
  }
  return true;
}

void CloseSocket(curl_socket_t socket) {
  if (socket != CURL_SOCKET_BAD) closesocket(socket);
}

}  // namespace browser
}  // namespace firebase
