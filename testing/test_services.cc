/*
 * Reads the test settings from the environment: the emulator address from the first line of a
 * named file, and whether a private keyring is set.
 */
#include "testing/test_services.h"

#include <cstdlib>
#include <fstream>

namespace firebase {
namespace test {

std::string EmulatorAddress() {
  const char* file = std::getenv("MARROWSTANZA_EMULATOR_ADDRESS_FILE");
  if (file == nullptr) return "";
  std::ifstream in(file);
  std::string address;
  std::getline(in, address);
  return address;
}

bool PrivateKeyringAvailable() {
  const char* keyring = std::getenv("MARROWSTANZA_PRIVATE_KEYRING");
  // A variable that is set but empty counts as unset.
  return keyring != nullptr && *keyring != '\0';
}

}  // namespace test
}  // namespace firebase
