#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "testing/provider_sign_in.h"

namespace firebase {
namespace test {

bool LoopbackPortTaken(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  // Only EADDRINUSE counts as taken; any other bind failure reports the port as free.
  bool taken =
      bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 &&
      errno == EADDRINUSE;
  close(fd);
  return taken;
}

}  // namespace test
}  // namespace firebase
