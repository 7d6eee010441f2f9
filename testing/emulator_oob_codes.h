#ifndef TESTING_EMULATOR_OOB_CODES_H_
#define TESTING_EMULATOR_OOB_CODES_H_

#include <string>
#include <vector>

namespace firebase {
namespace test {

// What the local auth emulator "sent": e-mails and SMS codes.

// One e-mail the local auth emulator "sent": the action code and its link,
// as the emulator lists them.
struct OobCode {
  std::string email;
  std::string new_email;
  std::string request_type;  // "PASSWORD_RESET", "EMAIL_SIGNIN", ...
  std::string code;
  std::string link;
};

// Every code the emulator at `address` ("host:port") has sent for
// `project` so far, oldest first; empty when it cannot be asked.
std::vector<OobCode> EmulatorOobCodes(
    const std::string& address,
    const std::string& project = "demo-marrowstanza");

// The newest code of `request_type` sent to `email`; an empty code when
// there is none.
OobCode LatestOobCode(const std::string& address, const std::string& email,
                      const std::string& request_type);

// The code the emulator at `address` "sent by SMS" for the verification
// `session_info` (its verification ID), as it lists them; empty when it
// has none (or used it up).
std::string EmulatorVerificationCode(
    const std::string& address, const std::string& session_info,
    const std::string& project = "demo-marrowstanza");

// A phone number no other test of this run uses: "+1555" and ten digits
// (the emulator takes any number that starts with "+").
std::string UniquePhoneNumber();

}  // namespace test
}  // namespace firebase

#endif  // TESTING_EMULATOR_OOB_CODES_H_
