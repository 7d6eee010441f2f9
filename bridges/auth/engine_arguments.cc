/*
 * Builds engine arguments from what the interface code sends. Credential maps are read through
 * MapReader, which keeps the first missing or mistyped key as a failure text; CredentialFromMap
 * picks a branch by the "signInMethod" string, and each branch either makes the engine credential
 * or answers Failed's [text, "Error", null] before the engine is asked. Phone credentials, for
 * sign-in and number updates alike, go through PhoneCredential. The other functions copy Pigeon
 * records field by field into engine structs.
 */
#include "bridges/auth/engine_arguments.h"

#include <cstdint>
#include <cstdio>
#include <utility>

#include "bridges/auth/conversions.h"
#include "bridges/auth/phone_stream.h"

namespace firebase_auth_windows {

namespace auth = firebase::auth;
using flutter::EncodableMap;
using flutter::EncodableValue;

namespace {

// Reads keys of one credential map; the first failure is kept and every
// later read answers nothing.
class MapReader {
 public:
  // Holds only a reference: the map must outlive the reader.
  explicit MapReader(const EncodableMap& map) : map_(map) {}

  // A string that must be there.
  std::optional<std::string> Required(const char* key) {
    // After a failure Required answers nothing without looking, so only the first text is kept:
    // with both "email" and "secret" missing, the answer names "email".
    if (failure_) return std::nullopt;
    std::optional<std::string> value = Optional(key);
    if (!value) {
      // Missing and mistyped keys are told apart by whether the key exists: {"email": 5} ends "is
      // of another type.", a map without "email" ends "is missing.".
      failure_ =
          std::string("The credential's \"") + key +
          "\" must be a string and is " +
          (map_.count(EncodableValue(key)) ? "of another type." : "missing.");
    }
    return value;
  }

  // A string, or nothing when the key is missing or holds another type.
  std::optional<std::string> Optional(const char* key) const {
    auto it = map_.find(EncodableValue(key));
    if (it == map_.end()) return std::nullopt;
    // Any other alternative, such as an integer or null, reads as absent.
    const auto* text = std::get_if<std::string>(&it->second);
    if (text == nullptr) return std::nullopt;
    return *text;
  }

  // An integer (32 or 64 bits), or nothing when the key is missing or
  // holds another type.
  std::optional<int64_t> OptionalInteger(const char* key) const {
    auto it = map_.find(EncodableValue(key));
    if (it == map_.end()) return std::nullopt;
    // Both widths are taken because the standard codec sends integers that fit in 32 bits as int32
    // and larger ones as int64: 7 arrives as int32, 1 << 40 as int64.
    if (const auto* small = std::get_if<int32_t>(&it->second)) return *small;
    if (const auto* large = std::get_if<int64_t>(&it->second)) return *large;
    return std::nullopt;
  }

  // A value the sign-in method needs that was absent.
  void Need(const std::optional<std::string>& value, const char* key,
            const std::string& method) {
    // Records only when nothing failed before; the text names the sign-in method that needs the
    // key.
    if (!failure_ && !value) {
      failure_ = std::string("The credential's \"") + key +
                 "\" is needed for the sign-in method '" + method + "'.";
    }
  }

  const std::optional<std::string>& failure() const { return failure_; }

 private:
  const EncodableMap& map_;
  std::optional<std::string> failure_;
};

// A present text's pointer goes into the optional, which must outlive the call it is passed to.
const char* OrNull(const std::optional<std::string>& value) {
  return value ? value->c_str() : nullptr;
}

void PrintUnsupportedProvider(const std::string& method) {
  std::printf(
      "Support for an auth provider with identifier '%s' is not "
      "implemented.\n",
      method.c_str());
  std::fflush(stdout);
}

// A map that cannot make a credential answers as a failure with only a
// text does: [text, "Error", null].
FlutterError Failed(const std::optional<std::string>& failure) {
  // Dereferences `failure`, so it is called only with one set; the plain string
  // PhoneCredentialFromMap passes makes an engaged optional.
  return FlutterError(*failure, "Error");
}

// A phone credential: a verification's ID and code, or the token of one
// the plugin keeps, which this use takes.
ErrorOr<auth::Credential> PhoneCredential(MapReader* reader) {
  // An integer "token" wins over "verificationId" and "smsCode"; a token of another type is
  // ignored and the verification keys are read instead.
  if (std::optional<int64_t> token = reader->OptionalInteger(kTokenKey)) {
    std::optional<auth::Credential> kept;
    // Only 1 to INT32_MAX can name a kept credential; 0, negatives and wider values such as 1 <<
    // 40 skip TakePhoneCredential and answer invalid-credential.
    if (*token > 0 && *token <= INT32_MAX) {
      kept = TakePhoneCredential(static_cast<int32_t>(*token));
    }
    if (!kept) {
      return FlutterError(
          ErrorCodeText(auth::kAuthErrorInvalidCredential),
          "The phone credential of this token was used already, or never "
          "made.");
    }
    return *kept;
  }
  std::optional<std::string> verification_id =
      reader->Required(kVerificationIdKey);
  std::optional<std::string> sms_code = reader->Required(kSmsCodeKey);
  // One check after both reads: when "verificationId" failed, the "smsCode" read records nothing
  // and the text names the first key.
  if (reader->failure()) return Failed(reader->failure());
  return auth::PhoneAuthProvider::GetCredential(verification_id->c_str(),
                                                sms_code->c_str());
}

}  // namespace

ErrorOr<auth::Credential> CredentialFromMap(const EncodableMap& input) {
  const EncodableMap map = input;  // worked on as a copy
  MapReader reader(map);
  // A map without a string "signInMethod" answers at once, before any branch.
  std::optional<std::string> method = reader.Required(kSignInMethodKey);
  if (!method) return Failed(reader.failure());

  if (*method == auth::kProviderIdPassword) {
    std::optional<std::string> email = reader.Required(kEmailKey);
    std::optional<std::string> secret = reader.Required(kSecretKey);
    if (reader.failure()) return Failed(reader.failure());
    return auth::EmailAuthProvider::GetCredential(email->c_str(),
                                                  secret->c_str());
  }
  // Hands over the same reader, so its failure texts follow the same rules.
  if (*method == auth::kProviderIdPhone) return PhoneCredential(&reader);
  // "emailLink" is both the method's name and the key holding the link.
  if (*method == kEmailLinkKey) {
    std::optional<std::string> email = reader.Required(kEmailKey);
    std::optional<std::string> link = reader.Required(kEmailLinkKey);
    if (reader.failure()) return Failed(reader.failure());
    return auth::EmailAuthProvider::GetCredentialWithLink(email->c_str(),
                                                          link->c_str());
  }

  // Optional never records a failure; each branch below states what it needs through Need.
  std::optional<std::string> id_token = reader.Optional(kIdTokenKey);
  std::optional<std::string> access_token = reader.Optional(kAccessTokenKey);
  auth::Credential credential;
  if (*method == auth::kProviderIdFacebook) {
    reader.Need(access_token, kAccessTokenKey, *method);
    if (!reader.failure()) {
      credential =
          auth::FacebookAuthProvider::GetCredential(access_token->c_str());
    }
  } else if (*method == auth::kProviderIdGoogle) {
    // Google takes either token, both or neither, absent ones as null; this branch never fails.
    credential = auth::GoogleAuthProvider::GetCredential(OrNull(id_token),
                                                         OrNull(access_token));
  } else if (*method == auth::kProviderIdTwitter) {
    // Required runs before Need, so with both the secret and the ID token absent the text names
    // the secret.
    std::optional<std::string> secret = reader.Required(kSecretKey);
    reader.Need(id_token, kIdTokenKey, *method);
    if (!reader.failure()) {
      credential = auth::TwitterAuthProvider::GetCredential(id_token->c_str(),
                                                            secret->c_str());
    }
  } else if (*method == auth::kProviderIdGitHub) {
    reader.Need(access_token, kAccessTokenKey, *method);
    if (!reader.failure()) {
      credential =
          auth::GitHubAuthProvider::GetCredential(access_token->c_str());
    }
  } else if (*method == "oauth") {
    // The provider ID is required and the ID token needed; a raw nonce chooses the form whose
    // access token may be absent, otherwise the access token is needed too.
    std::optional<std::string> provider_id = reader.Required(kProviderIdKey);
    std::optional<std::string> raw_nonce = reader.Optional(kRawNonceKey);
    reader.Need(id_token, kIdTokenKey, *method);
    if (raw_nonce) {
      if (!reader.failure()) {
        credential = auth::OAuthProvider::GetCredential(
            provider_id->c_str(), id_token->c_str(), raw_nonce->c_str(),
            OrNull(access_token));
      }
    } else {
      reader.Need(access_token, kAccessTokenKey, *method);
      if (!reader.failure()) {
        credential = auth::OAuthProvider::GetCredential(
            provider_id->c_str(), id_token->c_str(), access_token->c_str());
      }
    }
  } else {
    // Nothing is recorded, so the default Credential() is answered as a success and left for the
    // engine to refuse.
    PrintUnsupportedProvider(*method);
  }
  // One check covers every branch above; each only records its failure and leaves `credential`
  // default.
  if (reader.failure()) return Failed(reader.failure());
  return credential;
}

ErrorOr<auth::Credential> PhoneCredentialFromMap(const EncodableMap& input) {
  const EncodableMap map = input;
  MapReader reader(map);
  std::optional<std::string> method = reader.Required(kSignInMethodKey);
  if (!method) return Failed(reader.failure());
  // Any other method, even one CredentialFromMap accepts such as "password", answers with a text
  // naming it.
  if (*method != auth::kProviderIdPhone) {
    PrintUnsupportedProvider(*method);
    return Failed("Unsupported sign-in method for phone number update: " +
                  *method);
  }
  return PhoneCredential(&reader);
}

auth::PhoneVerificationOptions PhoneVerificationOptionsFromPigeon(
    const PigeonVerifyPhoneNumberRequest& request) {
  auth::PhoneVerificationOptions options;
  options.phone_number = request.phone_number().value_or("");
  options.timeout_ms = request.timeout();
  options.auto_retrieved_sms_code =
      request.auto_retrieved_sms_code_for_testing().value_or("");
  // Either ID alone is enough: a request with only a session ID asks for a second factor.
  options.multi_factor = request.multi_factor_info_id().has_value() ||
                         request.multi_factor_session_id().has_value();
  return options;
}

auth::FederatedOAuthProvider ProviderFromPigeon(
    const PigeonSignInProvider& sign_in_provider) {
  auth::FederatedOAuthProvider::ProviderData data;
  data.provider_id = sign_in_provider.provider_id();
  // Absent scopes or parameters leave the engine's lists empty; non-string scopes are skipped and
  // kept ones stay in order.
  if (sign_in_provider.scopes()) {
    for (const EncodableValue& scope : *sign_in_provider.scopes()) {
      if (const auto* text = std::get_if<std::string>(&scope)) {
        data.scopes.push_back(*text);
      }
    }
  }
  if (sign_in_provider.custom_parameters()) {
    for (const auto& [key, value] : *sign_in_provider.custom_parameters()) {
      const auto* key_text = std::get_if<std::string>(&key);
      const auto* value_text = std::get_if<std::string>(&value);
      // A pair is kept only when both key and value are strings.
      if (key_text != nullptr && value_text != nullptr) {
        data.custom_parameters.emplace(*key_text, *value_text);
      }
    }
  }
  return auth::FederatedOAuthProvider(std::move(data));
}

auth::ActionCodeSettings ActionCodeSettingsFromPigeon(
    const PigeonActionCodeSettings& settings) {
  auth::ActionCodeSettings engine;
  // The URL is copied as is; each optional text falls back to the empty string.
  engine.url = settings.url();
  engine.dynamic_link_domain = settings.dynamic_link_domain().value_or("");
  engine.handle_code_in_app = settings.handle_code_in_app();
  engine.ios_bundle_id = settings.ios_bundle_id().value_or("");
  engine.android_package_name = settings.android_package_name().value_or("");
  engine.android_install_app = settings.android_install_app();
  engine.android_minimum_version =
      settings.android_minimum_version().value_or("");
  engine.link_domain = settings.link_domain().value_or("");
  return engine;
}

ErrorOr<auth::ActionCodeSettings> SignInLinkSettingsFromPigeon(
    const PigeonActionCodeSettings& settings) {
  // Settings that pass are converted exactly as by ActionCodeSettingsFromPigeon.
  if (!settings.handle_code_in_app()) {
    return FlutterError(auth::kSignInLinkNeedsCodeInAppMessage, "Error");
  }
  return ActionCodeSettingsFromPigeon(settings);
}

auth::AuthSettings AuthSettingsFromPigeon(
    const PigeonFirebaseAuthSettings& settings) {
  auth::AuthSettings engine;
  engine.app_verification_disabled_for_testing =
      settings.app_verification_disabled_for_testing();
  engine.user_access_group = settings.user_access_group().value_or("");
  engine.phone_number = settings.phone_number().value_or("");
  engine.sms_code = settings.sms_code().value_or("");
  engine.force_recaptcha_flow = settings.force_recaptcha_flow();
  return engine;
}

auth::UserProfile ProfileFromPigeon(const PigeonUserProfile& profile) {
  auth::UserProfile update;
  // With display_name_changed set, "x" gives "x" and no value gives ""; with it clear,
  // display_name keeps its default even if a value was sent.
  if (profile.display_name_changed()) {
    update.display_name =
        profile.display_name() ? profile.display_name()->c_str() : "";
  }
  if (profile.photo_url_changed()) {
    update.photo_url = profile.photo_url() ? profile.photo_url()->c_str() : "";
  }
  return update;
}

}  // namespace firebase_auth_windows
