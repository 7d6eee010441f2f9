/*
 * Converts results of the Firebase C++ auth engine into the Pigeon records and Flutter encodable
 * values sent over the platform channel, and turns engine error codes into text codes. A sign-in
 * result goes to UserCredentialFromAuthResult, which builds the user from UserInfoFromUser plus
 * one map per provider from ProviderMap, and converts the additional-user-info profile through
 * MapFromVariantMap. That function and ValueFromVariant call each other to walk nested variant
 * maps. The functions share no state and can be called in any order.
 */
#include "bridges/auth/conversions.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace firebase_auth_windows {

using firebase::Variant;
using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;
namespace auth = firebase::auth;

// Any value without a case below, including the no-error value, gives "unknown-error". Each result
// is a string literal, so the pointer stays valid for the life of the program.
const char* ErrorCodeText(auth::AuthError error) {
  switch (error) {
    case auth::kAuthErrorInvalidCustomToken:
      return "invalid-custom-token";
    case auth::kAuthErrorCustomTokenMismatch:
      return "custom-token-mismatch";
    case auth::kAuthErrorInvalidCredential:
      return "invalid-credential";
    case auth::kAuthErrorUserDisabled:
      return "user-disabled";
    case auth::kAuthErrorAccountExistsWithDifferentCredentials:
      return "account-exists-with-different-credentials";
    case auth::kAuthErrorOperationNotAllowed:
      return "operation-not-allowed";
    case auth::kAuthErrorEmailAlreadyInUse:
      return "email-already-in-use";
    case auth::kAuthErrorRequiresRecentLogin:
      return "requires-recent-login";
    case auth::kAuthErrorCredentialAlreadyInUse:
      return "credential-already-in-use";
    case auth::kAuthErrorInvalidEmail:
      return "invalid-email";
    case auth::kAuthErrorWrongPassword:
      return "wrong-password";
    case auth::kAuthErrorTooManyRequests:
      return "too-many-requests";
    case auth::kAuthErrorUserNotFound:
      return "user-not-found";
    case auth::kAuthErrorProviderAlreadyLinked:
      return "provider-already-linked";
    case auth::kAuthErrorNoSuchProvider:
      return "no-such-provider";
    case auth::kAuthErrorInvalidUserToken:
      return "invalid-user-token";
    case auth::kAuthErrorUserTokenExpired:
      return "user-token-expired";
    case auth::kAuthErrorNetworkRequestFailed:
      return "network-request-failed";
    case auth::kAuthErrorInvalidApiKey:
      return "invalid-api-key";
    case auth::kAuthErrorAppNotAuthorized:
      return "app-not-authorized";
    case auth::kAuthErrorUserMismatch:
      return "user-mismatch";
    case auth::kAuthErrorWeakPassword:
      return "weak-password";
    case auth::kAuthErrorNoSignedInUser:
      return "no-signed-in-user";
    case auth::kAuthErrorExpiredActionCode:
      return "expired-action-code";
    case auth::kAuthErrorInvalidActionCode:
      return "invalid-action-code";
    case auth::kAuthErrorInvalidMessagePayload:
      return "invalid-message-payload";
    case auth::kAuthErrorInvalidPhoneNumber:
      return "invalid-phone-number";
    case auth::kAuthErrorMissingPhoneNumber:
      return "missing-phone-number";
    case auth::kAuthErrorInvalidRecipientEmail:
      return "invalid-recipient-email";
    case auth::kAuthErrorInvalidSender:
      return "invalid-sender";
    case auth::kAuthErrorInvalidVerificationCode:
      return "invalid-verification-code";
    case auth::kAuthErrorInvalidVerificationId:
      return "invalid-verification-id";
    case auth::kAuthErrorMissingVerificationCode:
      return "missing-verification-code";
    case auth::kAuthErrorMissingVerificationId:
      return "missing-verification-id";
    case auth::kAuthErrorMissingEmail:
      return "missing-email";
    case auth::kAuthErrorQuotaExceeded:
      return "quota-exceeded";
    case auth::kAuthErrorSessionExpired:
      return "session-expired";
    case auth::kAuthErrorCaptchaCheckFailed:
      return "captcha-check-failed";
    case auth::kAuthErrorInvalidAppCredential:
      return "invalid-app-credential";
    case auth::kAuthErrorMissingAppCredential:
      return "missing-app-credential";
    case auth::kAuthErrorInvalidContinueUri:
      return "invalid-continue-uri";
    case auth::kAuthErrorMissingContinueUri:
      return "missing-continue-uri";
    case auth::kAuthErrorUnauthorizedDomain:
      return "unauthorized-domain";
    case auth::kAuthErrorCancelled:
      return "cancelled";
    case auth::kAuthErrorTenantIdMismatch:
      return "tenant-id-mismatch";
    case auth::kAuthErrorUnsupportedTenantOperation:
      return "unsupported-tenant-operation";
    case auth::kAuthErrorMissingClientIdentifier:
      return "missing-client-identifier";
    default:
      return "unknown-error";
  }
}

// The future's integer error is read as an AuthError, so a future whose error is 0 yields the code
// "unknown-error". A null message becomes an empty string, and the details are always a null
// value.
FlutterError FlutterErrorFromFuture(const firebase::Future<void>& future) {
  const char* message = future.error_message();
  return FlutterError(
      ErrorCodeText(static_cast<auth::AuthError>(future.error())),
      message != nullptr ? message : "", EncodableValue());
}

// Fields passed to the constructor are always present; the text fields are set afterwards from the
// user's getters.
PigeonUserInfo UserInfoFromUser(const auth::User& user) {
  PigeonUserInfo info(user.uid(), user.is_anonymous(),
                      user.is_email_verified());
  info.set_display_name(user.display_name());
  info.set_email(user.email());
  info.set_phone_number(user.phone_number());
  info.set_photo_url(user.photo_url());
  info.set_provider_id(user.provider_id());
  // The metadata is held by value here, so both timestamps come from one snapshot.
  const auth::UserMetadata metadata = user.metadata();
  // Same bits, in the engine's unit (milliseconds).
  info.set_creation_timestamp(
      static_cast<int64_t>(metadata.creation_timestamp));
  // The cast leaves values up to 2^63-1 unchanged.
  info.set_last_sign_in_timestamp(
      static_cast<int64_t>(metadata.last_sign_in_timestamp));
  return info;
}

EncodableMap ProviderMap(const auth::UserInfoInterface& info) {
  // The two flags are fixed constants and are not read from info. The map is ordered by key, so
  // the order of the entries below has no effect on the result.
  return EncodableMap{
      {EncodableValue("displayName"), EncodableValue(info.display_name())},
      {EncodableValue("email"), EncodableValue(info.email())},
      {EncodableValue("isAnonymous"), EncodableValue(false)},
      {EncodableValue("isEmailVerified"), EncodableValue(true)},
      {EncodableValue("phoneNumber"), EncodableValue(info.phone_number())},
      {EncodableValue("photoUrl"), EncodableValue(info.photo_url())},
      {EncodableValue("providerId"), EncodableValue(info.provider_id())},
      {EncodableValue("uid"), EncodableValue(info.uid())},
  };
}

EncodableList ProviderDataList(const auth::User& user) {
  EncodableList list;
  // Each linked provider adds one map, in the engine's order. A user with no providers gives an
  // empty list.
  for (const auth::UserInfoInterfaceImpl& info : user.provider_data()) {
    list.emplace_back(ProviderMap(info));
  }
  return list;
}

PigeonUserDetails UserDetailsFromUser(const auth::User& user) {
  // Holds the same user fields as UserInfoFromUser, plus the provider list.
  return PigeonUserDetails(UserInfoFromUser(user), ProviderDataList(user));
}

PigeonUserCredential UserCredentialFromAuthResult(
    const auth::AuthResult& result) {
  // The user and the additional info are always set. The provider credential is set only in the
  // OAuth case below.
  PigeonUserCredential credential;
  credential.set_user(UserDetailsFromUser(result.user));
  const auth::AdditionalUserInfo& additional = result.additional_user_info;
  PigeonAdditionalUserInfo info(additional.is_new_user);
  info.set_provider_id(additional.provider_id);
  info.set_username(additional.user_name);
  // The profile is converted in full, with nested maps included.
  info.set_profile(MapFromVariantMap(additional.profile));
  credential.set_additional_user_info(std::move(info));
  // Only a sign-in through the browser yields the provider's credential:
  // its provider and, for calls to the provider's own API, its access
  // token. No native object stands behind it (native ID 0).
  if (const auto* oauth = dynamic_cast<const auth::OAuthCredential*>(
          result.credential.impl())) {
    // The provider ID fills both text fields.
    PigeonAuthCredential record(oauth->provider(), oauth->provider(), 0);
    // An empty token leaves the field unset rather than sending an empty string.
    if (!oauth->access_token().empty()) {
      record.set_access_token(oauth->access_token());
    }
    credential.set_credential(std::move(record));
  }
  return credential;
}

PigeonUserCredential UserCredentialFromUser(const auth::User& user) {
  PigeonUserCredential credential;
  // Used where only a user is at hand: the provider list is empty, and additional info and
  // credential stay unset.
  credential.set_user(PigeonUserDetails(UserInfoFromUser(user), {}));
  return credential;
}

PigeonActionCodeInfo ActionCodeInfoFromEngine(
    const auth::ActionCodeInfo& info) {
  PigeonActionCodeInfoData data;
  // Empty addresses are left unset instead of being sent as empty strings.
  if (!info.email.empty()) data.set_email(info.email);
  if (!info.previous_email.empty())
    data.set_previous_email(info.previous_email);
  PigeonActionCodeInfo record;
  // The engine's values are the interface's enumerator indexes.
  static_assert(static_cast<int32_t>(
                    ActionCodeInfoOperation::kRevertSecondFactorAddition) ==
                auth::kActionCodeOperationRevertSecondFactorAddition);
  record.set_operation(static_cast<ActionCodeInfoOperation>(info.operation));
  record.set_data(std::move(data));
  return record;
}

PigeonIdTokenResult IdTokenResultFromToken(const std::string& token) {
  // Only the token is filled in.
  PigeonIdTokenResult result;
  result.set_token(token);
  return result;
}

EncodableList ProviderIdList(const auth::Auth::FetchProvidersResult& result) {
  EncodableList list;
  // Each provider ID becomes one string entry, in the order the engine returned them.
  for (const std::string& provider : result.providers) {
    list.emplace_back(provider);
  }
  return list;
}

EncodableValue ValueFromVariant(const Variant& variant) {
  // The kinds are tested one after another, and the first match decides how the value is encoded.
  if (variant.is_int64()) return EncodableValue(variant.int64_value());
  if (variant.is_double()) return EncodableValue(variant.double_value());
  if (variant.is_bool()) return EncodableValue(variant.bool_value());
  // All of the text: a profile string may hold NUL bytes.
  if (variant.is_string()) {
    return EncodableValue(std::string(variant.string_view()));
  }
  if (variant.is_map()) return EncodableValue(MapFromVariantMap(variant.map()));
  if (variant.is_blob()) {
    // A profile parsed from JSON holds none; carried as bytes if one comes.
    const uint8_t* data = variant.blob_data();
    return EncodableValue(
        std::vector<uint8_t>(data, data + variant.blob_size()));
  }
  // Any other variant kind, including null, becomes a null value.
  return EncodableValue();
}

EncodableMap MapFromVariantMap(const std::map<Variant, Variant>& map) {
  EncodableMap converted;
  // Keys are converted too, so a non-string key keeps its type. If two different variant keys
  // convert to equal values, the one later in the variant map's order replaces the earlier one.
  for (const auto& [key, value] : map) {
    // A map value makes ValueFromVariant call back into this function, so nesting is followed to
    // any depth.
    converted.insert_or_assign(ValueFromVariant(key), ValueFromVariant(value));
  }
  return converted;
}

}  // namespace firebase_auth_windows
