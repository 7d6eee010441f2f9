#ifndef FIREBASE_AUTH_ACTION_CODE_H_
#define FIREBASE_AUTH_ACTION_CODE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace firebase {
namespace auth {

// How the link of an e-mail action is made: sent with every request for
// such an e-mail. An empty text is not sent.
struct ActionCodeSettings {
  // Where the user goes on after the action (the continue URL).
  std::string url;
  std::string dynamic_link_domain;
  // The link is to be finished in the app, not on the service's web page;
  // a sign-in link must be.
  bool handle_code_in_app = false;
  std::string ios_bundle_id;
  std::string android_package_name;
  bool android_install_app = false;
  std::string android_minimum_version;
  // The domain the link is made on, in place of the project's own.
  std::string link_domain;
};

// What an action code is for; the values are the interface's enumerator
// indexes.
enum ActionCodeOperation : int32_t {
  kActionCodeOperationUnknown = 0,
  kActionCodeOperationPasswordReset = 1,
  kActionCodeOperationVerifyEmail = 2,
  kActionCodeOperationRecoverEmail = 3,
  kActionCodeOperationEmailSignIn = 4,
  kActionCodeOperationVerifyAndChangeEmail = 5,
  kActionCodeOperationRevertSecondFactorAddition = 6,
};

// The operation of a reply's "requestType"; unknown for any other text.
ActionCodeOperation ActionCodeOperationFromRequestType(
    std::string_view request_type);

// What a code says about itself. `email` is the address the action is
// about (for a change of address, the new one), `previous_email` the one
// it replaces; an empty text when the service names none.
struct ActionCodeInfo {
  ActionCodeOperation operation = kActionCodeOperationUnknown;
  std::string email;
  std::string previous_email;
};

}  // namespace auth
}  // namespace firebase

#endif  // FIREBASE_AUTH_ACTION_CODE_H_
