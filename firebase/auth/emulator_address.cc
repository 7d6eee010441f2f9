/*
 * Builds emulator addresses in two ways. One comes from environment variables, with a default
 * port. The other comes from a caller's host and port, after the host is checked for host-name or
 * bracketed IPv6 characters only. ParsePort serves the environment path and accepts decimal digits
 * only.
 */
#include "firebase/auth/emulator_address.h"

#include <cstdlib>

#include "firebase/base/log.h"

namespace firebase {
namespace auth {

namespace {

constexpr uint32_t kDefaultEmulatorPort = 9099;

bool IsHostNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
}

bool IsIpv6LiteralChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
         (c >= 'A' && c <= 'F') || c == ':' || c == '.';
}

bool IsValidHost(std::string_view host) {
  if (host.empty()) return false;
  if (host.front() == '[') {
    // Four characters, as in "[::]", is the shortest bracketed form accepted.
    if (host.size() < 4 || host.back() != ']') return false;
    for (char c : host.substr(1, host.size() - 2)) {
      if (!IsIpv6LiteralChar(c)) return false;
    }
    return true;
  }
  for (char c : host) {
    if (!IsHostNameChar(c)) return false;
  }
  return true;
}

}  // namespace

uint32_t ParsePort(std::string_view text) {
  // At most five digits keeps the running value below 100000, so it cannot overflow; "", "0" and
  // "65536" all give 0, while "08080" gives 8080.
  if (text.empty() || text.size() > 5) return 0;
  uint32_t port = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    port = port * 10 + static_cast<uint32_t>(c - '0');
  }
  return port <= 65535 ? port : 0;
}

std::string EnvironmentEmulatorAddress() {
  if (std::getenv("USE_AUTH_EMULATOR") == nullptr) {
    LogInfo("USE_AUTH_EMULATOR not set.");
    return "";
  }
  uint32_t port = kDefaultEmulatorPort;
  // Only the presence of USE_AUTH_EMULATOR matters, not its value. A port variable that is set but
  // empty or invalid, for example "abc", falls back to 9099 with a warning.
  if (const char* text = std::getenv("AUTH_EMULATOR_PORT")) {
    port = ParsePort(text);
    if (port == 0) {
      LogWarning(
          "AUTH_EMULATOR_PORT is not a port number from 1 to 65535; using "
          "%u.",
          static_cast<unsigned>(kDefaultEmulatorPort));
      port = kDefaultEmulatorPort;
    }
  }
  return "localhost:" + std::to_string(port);
}

std::string MakeEmulatorAddress(std::string_view host, uint32_t port) {
  // Port 0 and values above 65535 are rejected here too, because callers pass a number rather than
  // text.
  if (!IsValidHost(host) || port == 0 || port > 65535) return "";
  return std::string(host) + ":" + std::to_string(port);
}

}  // namespace auth
}  // namespace firebase
