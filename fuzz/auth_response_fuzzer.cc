// Arbitrary status and body through every authentication reply type: the
// JSON parse against the response schema, the success rules, the error
// mapping and the readers. Input: two bytes of status, then the body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "firebase/auth/auth_response.h"
#include "firebase/auth/response_readers.h"
#include "firebase/base/log.h"

namespace {

using namespace firebase::auth;

// Builds the smallest reply the response accepts: a status line, the blank line that ends the
// headers, then the body, and marks it completed. The reason phrase "X" is fixed because only the
// number is varied.
template <typename R>
void Fill(R* response, int status, const uint8_t* body, size_t size) {
  // Status 0 skips headers and body entirely, so the response holds only its failed mark.
  if (status == 0) {
    // What the transport leaves when no reply came.
    response->MarkFailed();
    return;
  }
  // For example, status 404 gives "HTTP/1.1 404 X\r\n".
  std::string line = "HTTP/1.1 " + std::to_string(status) + " X\r\n";
  response->ProcessHeader(line.data(), line.size());
  response->ProcessHeader("\r\n", 2);
  response->ProcessBody(reinterpret_cast<const char*>(body), size);
  response->MarkCompleted();
}

// Every response must report success exactly when its error code is kAuthErrorNone. The message
// lookup runs for whatever code came out, and a parsed service error goes through the mapping with
// its message and first reason.
template <typename R>
void Check(const R& response) {
  AuthError error = response.error_code();
  GetAuthErrorMessage(error);
  if (response.IsSuccessful() != (error == kAuthErrorNone)) __builtin_trap();
  const auto* data = response.application_data();
  if (data->error != nullptr) {
    std::string reason;
    // The reason stays empty when the error list is empty or its first entry is null, so neither
    // case is dereferenced.
    if (!data->error->errors.empty() && data->error->errors[0] != nullptr) {
      reason = data->error->errors[0]->reason;
    }
    MapServiceError(data->error->message, reason);
  }
}

// Each type gets a fresh response, so nothing read for one type carries into the next.
template <typename R, typename Reader>
void Run(int status, const uint8_t* body, size_t size, Reader reader) {
  R response;
  Fill(&response, status, body, size);
  Check(response);
  reader(response);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    // Raises the log level to assertions so ordinary logging does not slow the run.
    firebase::SetLogLevel(firebase::kLogLevelAssert);
    return true;
  }();
  (void)quiet;
  if (size < 2) return 0;
  // 0 stands for no reply at all.
  int status = (data[0] << 8 | data[1]) % 600;
  // The status is the first two bytes read big-endian, modulo 600. For example, 0x01 0xF4 gives
  // 500, and 0x02 0x58 gives 600 % 600 = 0.
  const uint8_t* body = data + 2;
  size -= 2;
  // The sign-in result is discarded here; reading it must only do no harm.
  auto sign_in = [](const auto& r) { ReadSignInResult(r); };
  // The same status and body go through every type, so one input reaches each schema.
  Run<SignUpNewUserResponse>(status, body, size, sign_in);
  Run<VerifyPasswordResponse>(status, body, size, sign_in);
  Run<VerifyCustomTokenResponse>(status, body, size, sign_in);
  Run<VerifyAssertionResponse>(status, body, size, sign_in);
  Run<EmailLinkSignInResponse>(status, body, size, sign_in);
  // A phone sign-in succeeds only with tokens: a temporary proof alone is
  // a failure of its own.
  Run<SignInWithPhoneNumberResponse>(status, body, size, [](const auto& r) {
    AuthenticationResult result = ReadSignInResult(r);
    if (result.error == kAuthErrorNone && result.user.id_token.empty()) {
      __builtin_trap();
    }
  });
  Run<GetRecaptchaParamsResponse>(status, body, size, [](const auto& r) {
    std::string site_key;
    // A reader that reports success must also have produced a nonempty site key.
    if (ReadRecaptchaSiteKey(r, &site_key) == kAuthErrorNone &&
        site_key.empty()) {
      __builtin_trap();
    }
  });
  Run<SendVerificationCodeResponse>(status, body, size, [](const auto& r) {
    std::string verification_id;
    // Likewise, success without a verification ID breaks the rule.
    if (ReadVerificationId(r, &verification_id) == kAuthErrorNone &&
        verification_id.empty()) {
      __builtin_trap();
    }
  });
  Run<GetAccountInfoResponse>(status, body, size,
                              [](const auto& r) { ReadAccountInfo(r); });
  Run<SetAccountInfoResponse>(status, body, size,
                              [](const auto& r) { ReadSetAccountInfo(r); });
  Run<SecureTokenResponse>(status, body, size,
                           [](const auto& r) { ReadSecureToken(r); });
  Run<CreateAuthUriResponse>(status, body, size, [](const auto& r) {
    std::vector<std::string> providers;
    ReadProviders(r, &providers);
  });
  // These types have no reader, so only Fill and Check run for them.
  Run<DeleteAccountResponse>(status, body, size, [](const auto&) {});
  Run<GetOobConfirmationCodeResponse>(status, body, size, [](const auto&) {});
  Run<ApplyActionCodeResponse>(status, body, size, [](const auto&) {});
  Run<RevokeTokenResponse>(status, body, size, [](const auto&) {});
  Run<ResetPasswordResponse>(status, body, size, [](const auto& r) {
    ActionCodeInfo info;
    ReadActionCodeInfo(r, &info);
  });
  return 0;
}
