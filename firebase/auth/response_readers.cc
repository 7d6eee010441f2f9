/*
 * Turns the auth service's parsed replies into the engine's result structs. Each reader checks
 * IsSuccessful() first. An unsuccessful reply gives only its error_code(); a successful one has
 * its fields copied out of application_data(). The sign-in readers share ReadCommonSignIn for the
 * uid, tokens and expiry, then add what their own reply type carries: the anonymous flag, the
 * new-user flag, or the provider and its parsed profile. Every expiry is the reply's server_time()
 * plus the seconds ParseExpiresIn reads from the expiresIn text.
 */
#include "firebase/auth/response_readers.h"

#include <limits>

#include "firebase/auth/credential.h"
#include "firebase/base/log.h"
#include "firebase/util/variant_json.h"

namespace firebase {
namespace auth {

namespace {

// ReadCommonSignIn stamps this on every signed-in user, whatever provider was used. An assertion's
// real provider goes into result.info instead.
constexpr char kFirebaseProviderId[] = "Firebase";

// A field-for-field copy. The record's uid is the federated id, not the account's localId; the
// test expects federatedId "f" to come out as uid "f".
UserInfoData ReadProviderRecord(const fbs::ProviderUserInfoT& info) {
  UserInfoData record;
  record.uid = info.federatedId;
  record.email = info.email;
  record.display_name = info.displayName;
  record.photo_url = info.photoUrl;
  record.provider_id = info.providerId;
  record.phone_number = info.phoneNumber;
  return record;
}

std::vector<UserInfoData> ReadProviderRecords(
    const std::vector<std::unique_ptr<fbs::ProviderUserInfoT>>& infos) {
  std::vector<UserInfoData> records;
  // Null entries are skipped, so the result can be shorter than the reserved size.
  records.reserve(infos.size());
  for (const auto& info : infos) {
    if (info != nullptr) records.push_back(ReadProviderRecord(*info));
  }
  return records;
}

// The part every sign-in reply shares.
AuthenticationResult ReadCommonSignIn(const AuthResponse& response) {
  // Failure results carry only the error, so no token fields are read from a failed reply.
  if (!response.IsSuccessful()) {
    return AuthenticationResult::Failure(response.error_code());
  }
  const fbs::ResponseT& data = *response.application_data();
  AuthenticationResult result;
  result.user.uid = data.localId;
  result.user.id_token = data.idToken;
  // The id token fills both token fields, and the tests expect them to be equal.
  result.user.access_token = data.idToken;
  result.user.refresh_token = data.refreshToken;
  result.user.provider_id = kFirebaseProviderId;
  // An absolute time, traced: a Date of 1700000000 and an expiresIn of "3600" give 1700003600. An
  // unparsable expiresIn adds 0, so the token's expiry equals the server time.
  result.user.access_token_expiration_date =
      response.server_time() + ParseExpiresIn(data.expiresIn);
  return result;
}

// Only the GitHub and Twitter provider ids have a name key. Any other provider gets "", even if
// its profile has "login", as the google.com test case shows.
std::string UserNameFromProfile(const std::string& provider_id,
                                const std::map<Variant, Variant>& profile) {
  const char* key = nullptr;
  if (provider_id == kProviderIdGitHub) {
    key = "login";
  } else if (provider_id == kProviderIdTwitter) {
    key = "screen_name";
  } else {
    return "";
  }
  auto it = profile.find(Variant(key));
  // A missing key or a non-string value, such as screen_name 7, gives "" rather than a converted
  // value.
  if (it == profile.end() || !it->second.is_string()) return "";
  return std::string(it->second.string_view());
}

}  // namespace

// Unlike the other two Failure factories, this one does not log when given kAuthErrorNone.
GetAccountInfoResult GetAccountInfoResult::Failure(AuthError error) {
  GetAccountInfoResult result;
  result.error = error;
  return result;
}

AuthenticationResult AuthenticationResult::Failure(AuthError error) {
  // An error of kAuthErrorNone would make the result look successful to anyone checking error. It
  // is only logged, and the result is still built with it.
  if (error == kAuthErrorNone) {
    LogDebug(
        "When creating invalid AuthenticationResult, use error other than "
        "kAuthErrorNone");
  }
  AuthenticationResult result;
  result.error = error;
  return result;
}

SetAccountInfoResult SetAccountInfoResult::Failure(AuthError error) {
  if (error == kAuthErrorNone) {
    LogDebug(
        "When creating invalid SetAccountInfoResult, use error other than "
        "kAuthErrorNone");
  }
  SetAccountInfoResult result;
  result.error = error;
  return result;
}

int64_t ParseExpiresIn(std::string_view text) {
  // Skips exactly the six characters the C locale treats as white space.
  size_t i = 0;
  while (i < text.size() &&
         (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
          text[i] == '\r' || text[i] == '\f' || text[i] == '\v')) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // The 32-bit bounds are held in 64 bits, so the running value can pass kLimit by one without
  // overflowing.
  constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // One past the negative limit is still in range.
    if (value > kLimit + 1) return 0;
  }
  if (negative) value = -value;
  // Traced: "2147483648" leaves the loop at kLimit + 1, stays positive and is rejected here.
  // "-2147483648" becomes -kLimit - 1 and is kept.
  if (value > kLimit || value < -kLimit - 1) return 0;
  return value;
}

std::map<Variant, Variant> ParseUserProfile(const std::string& raw_user_info) {
  // An empty string returns before JsonToVariant, so it is not logged as an error.
  if (raw_user_info.empty()) return {};
  Variant profile = JsonToVariant(raw_user_info.c_str());
  // Arrays, scalars and unparsable text all end up here. The tests' "[1,2]" and "not json" cases
  // both give an empty profile.
  if (!profile.is_map()) {
    LogError(
        "Expected user profile from server response to contain map as the "
        "root element");
    return {};
  }
  return std::move(profile.map());
}

AuthenticationResult ReadSignInResult(const SignUpNewUserResponse& response) {
  AuthenticationResult result = ReadCommonSignIn(response);
  if (result.error == kAuthErrorNone) {
    // Anonymous is decided only by the sign-up reply's e-mail being empty. Only this reader sets
    // the flag.
    result.user.is_anonymous = response.application_data()->email.empty();
  }
  return result;
}

AuthenticationResult ReadSignInResult(const VerifyPasswordResponse& response) {
  return ReadCommonSignIn(response);
}

AuthenticationResult ReadSignInResult(
    const VerifyCustomTokenResponse& response) {
  AuthenticationResult result = ReadCommonSignIn(response);
  // The reply's localId is dropped, so a custom-token user's uid comes only from the account
  // lookup.
  result.user.uid.clear();
  return result;
}

AuthenticationResult ReadSignInResult(
    const SignInWithPhoneNumberResponse& response) {
  // Checked before ReadCommonSignIn, so an empty idToken never becomes an empty token on a user.
  if (response.IsSuccessful() && response.application_data()->idToken.empty()) {
    return AuthenticationResult::Failure(kAuthErrorCredentialAlreadyInUse);
  }
  AuthenticationResult result = ReadCommonSignIn(response);
  if (result.error == kAuthErrorNone) {
    result.info.provider_id = kProviderIdPhone;
    result.info.is_new_user = response.application_data()->isNewUser;
  }
  return result;
}

AuthError ReadRecaptchaSiteKey(const GetRecaptchaParamsResponse& response,
                               std::string* site_key) {
  // On failure site_key is left as it was. ReadProviders and ReadActionCodeInfo, by contrast,
  // reset their outputs first.
  if (!response.IsSuccessful()) return response.error_code();
  *site_key = response.application_data()->recaptchaSiteKey;
  return kAuthErrorNone;
}

AuthError ReadVerificationId(const SendVerificationCodeResponse& response,
                             std::string* verification_id) {
  // On failure verification_id is left unchanged as well.
  if (!response.IsSuccessful()) return response.error_code();
  *verification_id = response.application_data()->sessionInfo;
  return kAuthErrorNone;
}

AuthenticationResult ReadSignInResult(const EmailLinkSignInResponse& response) {
  AuthenticationResult result = ReadCommonSignIn(response);
  if (result.error == kAuthErrorNone) {
    result.info.is_new_user = response.application_data()->isNewUser;
  }
  return result;
}

AuthenticationResult ReadSignInResult(const VerifyAssertionResponse& response) {
  // Checked first, so a reply that needs confirmation never yields tokens or a profile.
  if (response.IsSuccessful() &&
      response.application_data()->needConfirmation) {
    return AuthenticationResult::Failure(
        kAuthErrorAccountExistsWithDifferentCredentials);
  }
  AuthenticationResult result = ReadCommonSignIn(response);
  if (result.error != kAuthErrorNone) return result;
  const fbs::ResponseT& data = *response.application_data();
  result.info.provider_id = data.providerId;
  // The profile is parsed before the name is looked up in it. An empty or non-object rawUserInfo
  // therefore gives both an empty profile and an empty name.
  result.info.profile = ParseUserProfile(data.rawUserInfo);
  result.info.user_name =
      UserNameFromProfile(result.info.provider_id, result.info.profile);
  return result;
}

GetAccountInfoResult ReadAccountInfo(const GetAccountInfoResponse& response) {
  if (!response.IsSuccessful()) {
    return GetAccountInfoResult::Failure(response.error_code());
  }
  // IsSuccessful() vouches for users[0].
  const fbs::UserT& user = *response.application_data()->users.front();
  GetAccountInfoResult result;
  result.user.uid = user.localId;
  result.user.email = user.email;
  result.user.display_name = user.displayName;
  result.user.photo_url = user.photoUrl;
  result.user.phone_number = user.phoneNumber;
  result.user.is_email_verified = user.emailVerified;
  // Only whether a password hash is present is kept, never its value.
  result.user.has_email_password_credential = !user.passwordHash.empty();
  // The timestamps are copied in the server's units. The test expects lastLoginAt "1700000001000"
  // to come back as that same number.
  result.user.last_sign_in_timestamp = user.lastLoginAt;
  result.user.creation_timestamp = user.createdAt;
  result.provider_data = ReadProviderRecords(user.providerUserInfo);
  return result;
}

SetAccountInfoResult ReadSetAccountInfo(
    const SetAccountInfoResponse& response) {
  if (!response.IsSuccessful()) {
    return SetAccountInfoResult::Failure(response.error_code());
  }
  const fbs::ResponseT& data = *response.application_data();
  SetAccountInfoResult result;
  result.user.uid = data.localId;
  result.user.email = data.email;
  result.user.display_name = data.displayName;
  result.user.photo_url = data.photoUrl;
  // As in ReadAccountInfo, only the presence of a hash is kept.
  result.user.has_email_password_credential = !data.passwordHash.empty();
  result.user.id_token = data.idToken;
  result.user.access_token = data.idToken;
  result.user.refresh_token = data.refreshToken;
  result.user.access_token_expiration_date =
      response.server_time() + ParseExpiresIn(data.expiresIn);
  // Provider records come straight from the update reply, so there is no separate lookup after an
  // update.
  result.provider_data = ReadProviderRecords(data.providerUserInfo);
  return result;
}

SecureTokenResult ReadSecureToken(const SecureTokenResponse& response) {
  // Built up front, so the failure path returns it with only error set instead of going through a
  // Failure factory.
  SecureTokenResult result;
  if (!response.IsSuccessful()) {
    result.error = response.error_code();
    return result;
  }
  const fbs::ResponseT& data = *response.application_data();
  result.id_token = data.id_token;
  result.refresh_token = data.refresh_token;
  // This reply uses snake_case fields. Traced: expires_in "3600" at server time 1700000000 gives
  // 1700003600.
  result.expiry = response.server_time() + ParseExpiresIn(data.expires_in);
  return result;
}

AuthError ReadActionCodeInfo(const ResetPasswordResponse& response,
                             ActionCodeInfo* info) {
  *info = ActionCodeInfo();
  // info was reset just above, so a failed reply leaves the operation unknown and both e-mails
  // empty. The expired-code test checks this.
  if (!response.IsSuccessful()) return response.error_code();
  const fbs::ResponseT& data = *response.application_data();
  // Per the tests, an unrecognised or missing requestType maps to kActionCodeOperationUnknown and
  // falls into the else branch.
  info->operation = ActionCodeOperationFromRequestType(data.requestType);
  if (info->operation == kActionCodeOperationVerifyAndChangeEmail) {
    info->email = data.newEmail;
    info->previous_email = data.email;
  } else {
    info->email = data.email;
    info->previous_email = data.newEmail;
  }
  return kAuthErrorNone;
}

AuthError ReadProviders(const CreateAuthUriResponse& response,
                        std::vector<std::string>* providers) {
  // Cleared before the success check, so a failed reply never leaves stale providers behind.
  providers->clear();
  if (!response.IsSuccessful()) return response.error_code();
  *providers = response.application_data()->allProviders;
  return kAuthErrorNone;
}

}  // namespace auth
}  // namespace firebase
