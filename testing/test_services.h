#ifndef TESTING_TEST_SERVICES_H_
#define TESTING_TEST_SERVICES_H_

#include <string>

namespace firebase {
namespace test {

// "host:port" of the local auth emulator that the ctest fixture started,
// or empty when there is none (the test should then skip).
std::string EmulatorAddress();

// Whether the platform's credential store is a private, throw-away one for
// this test: the Secret Service of scripts/with-test-services, or the
// Credential Manager of the fresh Wine prefix of scripts/with-wine. Tests
// must not touch the store otherwise.
bool PrivateKeyringAvailable();

}  // namespace test
}  // namespace firebase

#endif  // TESTING_TEST_SERVICES_H_
