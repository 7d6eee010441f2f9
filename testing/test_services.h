#ifndef TESTING_TEST_SERVICES_H_
#define TESTING_TEST_SERVICES_H_

#include <string>

namespace firebase {
namespace test {

// "host:port" of the local auth emulator that the ctest fixture started,
// or empty when there is none (the test should then skip).
std::string EmulatorAddress();

// Whether a private, throw-away Secret Service runs for this test
// (scripts/with-test-services). Tests must not touch a keyring otherwise.
bool PrivateKeyringAvailable();

}  // namespace test
}  // namespace firebase

#endif  // TESTING_TEST_SERVICES_H_
