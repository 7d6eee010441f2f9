#include <winsock2.h>
#include <ws2tcpip.h>

#include "testing/provider_sign_in.h"

namespace firebase {
namespace test {

bool LoopbackPortTaken(int port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  // A socket that cannot be created reads as a free port.
  if (s == INVALID_SOCKET) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<u_short>(port));
  bool taken =
      bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 &&
      WSAGetLastError() == WSAEADDRINUSE;
  closesocket(s);
  return taken;
}

}  // namespace test
}  // namespace firebase
