#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "firebase/base/tick_count.h"
#include "firebase/browser/loopback_socket.h"

namespace firebase {
namespace browser {

namespace {

// Connections a browser may open at once before the listener accepts
// them; beyond this the system drops their first attempt.
constexpr int kBacklog = 64;

}  // namespace

curl_socket_t ListenOnLoopback(LoopbackFamily family, int* port) {
  const bool v6 = family == LoopbackFamily::kIpv6;
  int fd = socket(v6 ? AF_INET6 : AF_INET,
                  SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return CURL_SOCKET_BAD;
  sockaddr_storage address{};
  socklen_t length;
  if (v6) {
    // [::1] alone, not the IPv4 space through mapped addresses.
    int only = 1;
    setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof(only));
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
  // No SO_REUSEADDR: nobody else may bind the port while we listen.
  auto* raw = reinterpret_cast<sockaddr*>(&address);
  if (bind(fd, raw, length) != 0 || listen(fd, kBacklog) != 0 ||
      getsockname(fd, raw, &length) != 0) {
    close(fd);
    return CURL_SOCKET_BAD;
  }
  *port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                   : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  return fd;
}

curl_socket_t AcceptPeer(curl_socket_t listener) {
  while (true) {
    int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) return fd;
    // A connection that went away before it was taken: try the next.
    if (errno == EINTR || errno == ECONNABORTED) continue;
    return CURL_SOCKET_BAD;
  }
}

long ReceiveSome(curl_socket_t socket, char* buffer, size_t size) {
  while (true) {
    ssize_t got = recv(socket, buffer, size, 0);
    if (got >= 0) return static_cast<long>(got);
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? -1 : -2;
  }
}

bool SendAll(curl_socket_t socket, std::string_view data, int timeout_ms) {
  const uint64_t deadline = GetTickCountMs() + timeout_ms;
  while (!data.empty()) {
    ssize_t sent = send(socket, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      data.remove_prefix(static_cast<size_t>(sent));
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    uint64_t now = GetTickCountMs();
    if (now >= deadline) return false;
    pollfd entry{socket, POLLOUT, 0};
    poll(&entry, 1, static_cast<int>(deadline - now));
  }
  return true;
}

void CloseSocket(curl_socket_t socket) {
  if (socket != CURL_SOCKET_BAD) close(socket);
}

}  // namespace browser
}  // namespace firebase
