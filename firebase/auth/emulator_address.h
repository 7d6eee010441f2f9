#ifndef FIREBASE_AUTH_EMULATOR_ADDRESS_H_
#define FIREBASE_AUTH_EMULATOR_ADDRESS_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace firebase {
namespace auth {

// The emulator address the environment selects: empty when
// "USE_AUTH_EMULATOR" is not set (logged at info level), otherwise
// "localhost:" and the port of "AUTH_EMULATOR_PORT", or 9099 when that is
// unset or not a decimal port number (with a warning). Reads the process
// environment; thread-safe as far as getenv is.
std::string EnvironmentEmulatorAddress();

// "host:port" for UseEmulator, or empty when the two do not make a safe
// authority for an http URL: the host must be a host name or IPv4 address
// (letters, digits, "-", "_", ".") or a bracketed IPv6 literal (hex
// digits, ":" and "."), and the port 1-65535. Nothing else can reach the
// URL, so the address cannot add a path, user information, a query or a
// fragment.
std::string MakeEmulatorAddress(std::string_view host, uint32_t port);

// 1-65535 written in decimal digits only; 0 otherwise.
uint32_t ParsePort(std::string_view text);

}  // namespace auth
}  // namespace firebase

#endif  // FIREBASE_AUTH_EMULATOR_ADDRESS_H_
