#ifndef FIREBASE_BROWSER_LOOPBACK_SOCKET_H_
#define FIREBASE_BROWSER_LOOPBACK_SOCKET_H_

#include <curl/curl.h>

#include <cstddef>
#include <string_view>

namespace firebase {
namespace browser {

// The few TCP calls of the sign-in redirect listener, per system (BSD
// sockets on Linux, Winsock on Windows, whose start-up libcurl's global
// initialisation has done). Sockets are non-blocking, never inherited by
// programs the process starts, and polled with the thread's
// rest::internal::ThreadPoller. Thread-safety: reentrant; a socket is used
// by one thread at a time.

enum class LoopbackFamily { kIpv4, kIpv6 };

// A listening socket on 127.0.0.1 or [::1] at a port the system picks (its
// number into `port`), held so that no other process can bind the port
// meanwhile; CURL_SOCKET_BAD when that cannot be had.
curl_socket_t ListenOnLoopback(LoopbackFamily family, int* port);

// The next waiting connection, or CURL_SOCKET_BAD when none waits.
curl_socket_t AcceptPeer(curl_socket_t listener);

// Reads what has arrived: the byte count (> 0), 0 when the peer closed,
// -1 when nothing is there yet, -2 on an error.
long ReceiveSome(curl_socket_t socket, char* buffer, size_t size);

// Sends all of `data`, waiting at most `timeout_ms` for a peer that reads
// slowly. False when it could not.
bool SendAll(curl_socket_t socket, std::string_view data, int timeout_ms);

void CloseSocket(curl_socket_t socket);

}  // namespace browser
}  // namespace firebase

#endif  // FIREBASE_BROWSER_LOOPBACK_SOCKET_H_
