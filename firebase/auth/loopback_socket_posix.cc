#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "firebase/auth/loopback_socket.h"
#include "firebase/base/tick_count.h"

namespace firebase {
namespace auth {

namespace {

bool MakeNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace

curl_socket_t ListenOnLoopback(int* port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return CURL_SOCKET_BAD;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port; getsockname writes the chosen one back into
  // `address`.
  address.sin_port = 0;
  socklen_t length = sizeof(address);
  auto* raw = reinterpret_cast<sockaddr*>(&address);
  // Any failing step closes the descriptor and returns CURL_SOCKET_BAD, leaving `*port` untouched;
  // 8 is the backlog of pending connections.
  if (bind(fd, raw, sizeof(address)) != 0 || listen(fd, 8) != 0 ||
      getsockname(fd, raw, &length) != 0 || !MakeNonBlocking(fd)) {
    close(fd);
    return CURL_SOCKET_BAD;
  }
  *port = ntohs(address.sin_port);
  return fd;
}

curl_socket_t AcceptPeer(curl_socket_t listener) {
  // accept4 sets both flags on the new socket in the same call; with a non-blocking listener and
  // no pending peer it fails with EAGAIN, which also gives CURL_SOCKET_BAD.
  int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  return fd < 0 ? CURL_SOCKET_BAD : fd;
}

long ReceiveSome(curl_socket_t socket, char* buffer, size_t size) {
  while (true) {
    ssize_t got = recv(socket, buffer, size, 0);
    // A result of 0 means the peer closed the connection.
    if (got >= 0) return static_cast<long>(got);
    if (errno == EINTR) continue;
    // EINTR is retried; -1 means nothing to read yet, -2 any other error.
    return errno == EAGAIN || errno == EWOULDBLOCK ? -1 : -2;
  }
}

bool SendAll(curl_socket_t socket, std::string_view data, int timeout_ms) {
  // The deadline is fixed once, so all retries together stay within `timeout_ms`.
  const uint64_t deadline = GetTickCountMs() + timeout_ms;
  while (!data.empty()) {
    // MSG_NOSIGNAL makes a closed peer an EPIPE error instead of a SIGPIPE signal.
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
    // Waits until writable or the time left runs out (timeout 500 ms with 200 ms gone waits at
    // most 300 ms); the result is ignored because the loop sends again and rechecks the deadline.
    poll(&entry, 1, static_cast<int>(deadline - now));
  }
  return true;
}

void CloseSocket(curl_socket_t socket) {
  if (socket != CURL_SOCKET_BAD) close(socket);
}

}  // namespace auth
}  // namespace firebase
