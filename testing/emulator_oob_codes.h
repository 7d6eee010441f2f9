#ifndef TESTING_EMULATOR_OOB_CODES_H_
#define TESTING_EMULATOR_OOB_CODES_H_

#include <string>
#include <vector>

namespace firebase {
namespace test {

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

}  // namespace test
}  // namespace firebase

#endif  // TESTING_EMULATOR_OOB_CODES_H_
