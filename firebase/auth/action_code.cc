/*
 * Maps a reply's "requestType" text to an ActionCodeOperation by a linear scan of a fixed table.
 * Matching is exact and case-sensitive, so "verify_email" or an empty text gives
 * kActionCodeOperationUnknown.
 */
#include "firebase/auth/action_code.h"

namespace firebase {
namespace auth {

ActionCodeOperation ActionCodeOperationFromRequestType(
    std::string_view request_type) {
  static constexpr struct {
    std::string_view request_type;
    ActionCodeOperation operation;
  } kOperations[] = {
      {"PASSWORD_RESET", kActionCodeOperationPasswordReset},
      {"VERIFY_EMAIL", kActionCodeOperationVerifyEmail},
      {"RECOVER_EMAIL", kActionCodeOperationRecoverEmail},
      {"EMAIL_SIGNIN", kActionCodeOperationEmailSignIn},
      {"VERIFY_AND_CHANGE_EMAIL", kActionCodeOperationVerifyAndChangeEmail},
      {"REVERT_SECOND_FACTOR_ADDITION",
       kActionCodeOperationRevertSecondFactorAddition},
  };
  for (const auto& row : kOperations) {
    if (row.request_type == request_type) return row.operation;
  }
  return kActionCodeOperationUnknown;
}

}  // namespace auth
}  // namespace firebase
