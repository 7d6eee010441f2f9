#ifndef BRIDGES_AUTH_RECORDS_H_
#define BRIDGES_AUTH_RECORDS_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/flutter/encodable_value.h"

namespace firebase_auth_windows {

// The records the authentication channels carry. Each is a list of exactly
// kFieldCount values on the wire, position i being field i; optional fields
// absent are null. Decoding is strict: a list that is too short, a null at
// a required position or a value of another type at any position (a
// 64-bit field also takes a 32-bit value, widened) cannot make the record.
// Nested records travel as custom values with their own type code.
//
// Fields of positions this host only carries are named after what the
// interface code keeps there; nothing here reads them.
//
// Thread-safety: plain value types.

// Names the app an operation works on; the two other positions are only
// carried. Code 128, 3 fields.
class AuthPigeonFirebaseApp {
 public:
  static constexpr char kRecordName[] = "AuthPigeonFirebaseApp";
  static constexpr size_t kFieldCount = 3;
  AuthPigeonFirebaseApp() = default;
  explicit AuthPigeonFirebaseApp(std::string app_name);

  const std::string& app_name() const { return app_name_; }
  void set_app_name(std::string value) { app_name_ = std::move(value); }
  const std::optional<std::string>& tenant_id() const { return tenant_id_; }
  // std::nullopt clears the field.
  void set_tenant_id(std::optional<std::string> value) {
    tenant_id_ = std::move(value);
  }
  const std::optional<std::string>& custom_auth_domain() const {
    return custom_auth_domain_;
  }
  // std::nullopt clears the field.
  void set_custom_auth_domain(std::optional<std::string> value) {
    custom_auth_domain_ = std::move(value);
  }

  // Nothing when the list cannot make the record: shorter than
  // kFieldCount, a null at a required position or a wrong type anywhere.
  static std::optional<AuthPigeonFirebaseApp> DecodeFromList(
      const flutter::EncodableList& list);
  flutter::EncodableList EncodeToList() const;

 private:
  std::string app_name_;
  std::optional<std::string> tenant_id_;
  std::optional<std::string> custom_auth_domain_;
};

// Carried only. Code 130, 2 fields.
class PigeonActionCodeInfoData {
 public:
  static constexpr char kRecordName[] = "PigeonActionCodeInfoData";
  static constexpr size_t kFieldCount = 2;
  PigeonActionCodeInfoData() = default;

  const std::optional<std::string>& email() const { return email_; }
  // std::nullopt clears the field.
  void set_email(std::optional<std::string> value) {
    email_ = std::move(value);
  }
  const std::optional<std::string>& previous_email() const {
    return previous_email_;
  }
  // std::nullopt clears the field.
  void set_previous_email(std::optional<std::string> value) {
    previous_email_ = std::move(value);
  }

  // Nothing when the list cannot make the record: shorter than
  // kFieldCount, a null at a required position or a wrong type anywhere.
  static std::optional<PigeonActionCodeInfoData> DecodeFromList(
      const flutter::EncodableList& list);
  flutter::EncodableList EncodeToList() const;

 private:
  std::optional<std::string> email_;
  std::optional<std::string> previous_email_;
};

// Carried only; position 0 holds an enumerator's index. Code 129, 2 fields.
class PigeonActionCodeInfo {
 public:
  static constexpr char kRecordName[] = "PigeonActionCodeInfo";
  static constexpr size_t kFieldCount = 2;
  PigeonActionCodeInfo() = default;
  PigeonActionCodeInfo(int32_t operation, PigeonActionCodeInfoData data);

  int32_t operation() const { return operation_; }
  void set_operation(int32_t value) { operation_ = value; }
  const PigeonActionCodeInfoData& data() const { return data_; }
  void set_data(PigeonActionCodeInfoData value) { data_ = std::move(value); }

  // Nothing when the list cannot make the record: shorter than
  // kFieldCount, a null at a required position or a wrong type anywhere.
  static std::optional<PigeonActionCodeInfo> DecodeFromList(
      const flutter::EncodableList& list);
  flutter::EncodableList EncodeToList() const;

 private:
  int32_t operation_ = 0;
  PigeonActionCodeInfoData data_;
};

// Carried; the operations that accept it only test whether it was sent. Code
// 131, 8 fields.
class PigeonActionCodeSettings {
 public:
  static constexpr char kRecordName[] = "PigeonActionCodeSettings";
  static constexpr size_t kFieldCount = 8;
  PigeonActionCodeSettings() = default;
  PigeonActionCodeSettings(std::string url, bool handle_code_in_app,
                           bool android_install_app);

  const std::string& url() const { return url_; }
  void set_url(std::string value) { url_ = std::move(value); }
  const std::optional<std::string>& dynamic_link_domain() const {
    return dynamic_link_domain_;
  }
  // std::nullopt clears the field.
  void set_dynamic_link_domain(std::optional<std::string> value) {
    dynamic_link_domain_ = std::move(value);
  }
  bool handle_code_in_app() const { return handle_code_in_app_; }
  void set_handle_code_in_app(bool value) { handle_code_in_app_ = value; }
  const std::optional<std::string>& ios_bundle_id() const {
    return ios_bundle_id_;
  }
  // std::nullopt clears the field.
  void set_ios_bundle_id(std::optional<std::string> value) {
    ios_bundle_id_ = std::move(value);
  }
  const std::optional<std::string>& android_package_name() const {
    return android_package_name_;
  }
  // std::nullopt clears the field.
  void set_android_package_name(std::optional<std::string> value) {
    android_package_name_ = std::move(value);
  }
  bool android_install_app() const { return android_install_app_; }
  void set_android_install_app(bool value) { android_install_app_ = value; }
  const std::optional<std::string>& android_minimum_version() const {
    return android_minimum_version_;
  }
  // std::nullopt clears the field.
  void set_android_minimum_version(std::optional<std::string> value) {
    android_minimum_version_ = std::move(value);
  }
  const std::optional<std::string>& link_domain() const { return link_domain_; }
  // std::nullopt clears the field.
  void set_link_domain(std::optional<std::string> value) {
    link_domain_ = std::move(value);
  }

  // Nothing when the list cannot make the record: shorter than
  // kFieldCount, a null at a required position or a wrong type anywhere.
  static std::optional<PigeonActionCodeSettings> DecodeFromList(
      const flutter::EncodableList& list);
  flutter::EncodableList EncodeToList() const;

 private:
  std::string url_;
  std::optional<std::string> dynamic_link_domain_;
  bool handle_code_in_app_ = false;
  std::optional<std::string> ios_bundle_id_;
  std::optional<std::string> android_package_name_;
  bool android_install_app_ = false;
  std::optional<std::string> android_minimum_version_;
  std::optional<std::string> link_domain_;
};

// Facts about a sign-in beyond the user. Code 132, 5 fields.
class PigeonAdditionalUserInfo {
 public:
  static constexpr char kRecordName[] = "PigeonAdditionalUserInfo";
  static constexpr size_t kFieldCount = 5;
  PigeonAdditionalUserInfo() = default;
  explicit PigeonAdditionalUserInfo(bool is_new_user);

  bool is_new_user() const { return is_new_user_; }
  void set_is_new_user(bool value) { is_new_user_ = value; }
  const std::optional<std::string>& provider_id() const { return provider_id_; }
  // std::nullopt clears the field.
  void set_provider_id(std::optional<std::string> value) {
    provider_id_ = std::move(value);
  }
  const std::optional<std::string>& username() const { return username_; }
  // std::nullopt clears the field.
  void set_username(std::optional<std::string> value) {
    username_ = std::move(value);
  }
  const std::optional<std::string>& authorization_code() const {
    return authorization_code_;
  }
  // std::nullopt clears the field.
  void set_authorization_code(std::optional<std::string> value) {
    authorization_code_ = std::move(value);
  }
  const std::optional<flutter::EncodableMap>& profile() const {
    return profile_;
  }
  // std::nullopt clears the field.
  void set_profile(std::optional<flutter::EncodableMap> value) {
    profile_ = std::move(value);
  }

  // Nothing when the list cannot make the record: shorter than
  // kFieldCount, a null at a required position or a wrong type anywhere.
  static std::optional<PigeonAdditionalUserInfo> DecodeFromList(
      const flutter::EncodableList& list);
  flutter::EncodableList EncodeToList() const;

 private:
  bool is_new_user_ = false;
  std::optional<std::string> provider_id_;
  std::optional<std::string> username_;
  std::optional<std::string> authorization_code_;
  std::optional<flutter::EncodableMap> profile_;
};

// Carried only; this host sends null wherever a credential could go. Code 133,
// 4 fields.
class PigeonAuthCredential {
 public:
  static constexpr char kRecordName[] = "PigeonAuthCredential";
  static constexpr size_t kFieldCount = 4;
  PigeonAuthCredential() = default;
  PigeonAuthCredential(std::string provider_id, std::string sign_in_method,
                       int64_t native_id);

  const std::string& provider_id() const { return provider_id_; }
  void set_provider_id(std::string value) { provider_id_ = std::move(value); }
  const std::string& sign_in_method() const { return sign_in_method_; }
  void set_sign_in_method(std::string value) {
    sign_in_method_ = std::move(value);
  }
  int64_t native_id() const { return native_id_; }
  void set_native_id(int64_t value) { native_id_ = value; }
  const std::optional<std::string>& access_token() const {
    return access_token_;
  }
  // std::nullopt clears the field.
  void set_access_token(std::optional<std::string> value) {
    access_token_ = std::move(value);
  }

  // Nothing when the list cannot make the record: shorter than
  // kFieldCount, a null at a required position or a wrong type anywhere.
  static std::optional<PigeonAuthCredential> DecodeFromList(
      const flutter::EncodableList& list);
  flutter::EncodableList EncodeToList() const;

 private:
  std::string provider_id_;
  std::string sign_in_method_;
  int64_t native_id_ = 0;
  std::optional<std::string> access_token_;
};

// Carried only. Code 134, 5 fields.
class PigeonFirebaseAuthSettings {
 public:
  static constexpr char kRecordName[] = "PigeonFirebaseAuthSettings";
  static constexpr size_t kFieldCount = 5;
  PigeonFirebaseAuthSettings() = default;
  explicit PigeonFirebaseAuthSettings(
      bool app_verification_disabled_for_testing);

  bool app_verification_disabled_for_testing() const {
    return app_verification_disabled_for_testing_;
  }
  void set_app_verification_disabled_for_testing(bool value) {
    app_verification_disabled_for_testing_ = value;
  }
  const std::optional<std::string>& user_access_group() const {
    return user_access_group_;
  }
  // std::nullopt clears the field.
  void set_user_access_group(std::optional<std::string> value) {
    user_access_group_ = std::move(value);
  }
  const std::optional<std::string>& phone_number() const {
    return phone_number_;
  }
  // std::nullopt clears the field.
  void set_phone_number(std::optional<std::string> value) {
    phone_number_ = std::move(value);
  }
  const std::optional<std::string>& sms_code() const { return sms_code_; }
  // std::nullopt clears the field.
  void set_sms_code(std::optional<std::string> value) {
    sms_code_ = std::move(value);
  }
  const std::optional<bool>& force_recaptcha_flow() const {
    return force_recaptcha_flow_;
  }
  // std::nullopt clears the field.
  void set_force_recaptcha_flow(std::optional<bool> value) {
    force_recaptcha_flow_ = std::move(value);
  }

  // Nothing when the list cannot make the record: shorter than
  // kFieldCount, a null at a required position or a wrong type anywhere.
  static std::optional<PigeonFirebaseAuthSettings> DecodeFromList(
      const flutter::EncodableList& list);
  flutter::EncodableList EncodeToList() const;

 private:
  bool app_verification_disabled_for_testing_ = false;
  std::optional<std::string> user_access_group_;
  std::optional<std::string> phone_number_;
  std::optional<std::string> sms_code_;
  std::optional<bool> force_recaptcha_flow_;
};

// The answer to a token request; this host fills only the token. Code 135, 7
// fields.
class PigeonIdTokenResult {
 public:
  static constexpr char kRecordName[] = "PigeonIdTokenResult";
  static constexpr size_t kFieldCount = 7;
  PigeonIdTokenResult() = default;

  const std::optional<std::string>& token() const { return token_; }
  // std::nullopt clears the field.
  void set_token(std::optional<std::string> value) {
    token_ = std::move(value);
  }
  const std::optional<int64_t>& expiration_timestamp() const {
    return expiration_timestamp_;
  }
  // std::nullopt clears the field.
  void set_expiration_timestamp(std::optional<int64_t> value) {
    expiration_timestamp_ = std::move(value);
  }
  const std::optional<int64_t>& auth_timestamp() const {
    return auth_timestamp_;
  }
  // std::nullopt clears the field.
  void set_auth_timestamp(std::optional<int64_t> value) {
    auth_timestamp_ = std::move(value);
  }
  const std::optional<int64_t>& issued_at_timestamp() const {
    return issued_at_timestamp_;
  }
  // std::nullopt clears the field.
  void set_issued_at_timestamp(std::optional<int64_t> value) {
    issued_at_timestamp_ = std::move(value);
  }
  const std::optional<std::string>& sign_in_provider() const {
    return sign_in_provider_;
  }
  // std::nullopt clears the field.
  void set_sign_in_provider(std::optional<std::string> value) {
    sign_in_provider_ = std::move(value);
  }
  const std::optional<flutter::EncodableMap>& claims() const { return claims_; }
  // std::nullopt clears the field.
  void set_claims(std::optional<flutter::EncodableMap> value) {
    claims_ = std::move(value);
  }
  const std::optional<std::string>& sign_in_second_factor() const {
    return sign_in_second_factor_;
  }
  // std::nullopt clears the field.
  void set_sign_in_second_factor(std::optional<std::string> value) {
    sign_in_second_factor_ = std::move(value);
  }

  // Nothing when the list cannot make the record: shorter than
  // kFieldCount, a null at a required position or a wrong type anywhere.
  static std::optional<PigeonIdTokenResult> DecodeFromList(
      const flutter::EncodableList& list);
  flutter::EncodableList EncodeToList() const;

 private:
  std::optional<std::string> token_;
  std::optional<int64_t> expiration_timestamp_;
  std::optional<int64_t> auth_timestamp_;
  std::optional<int64_t> issued_at_timestamp_;
  std::optional<std::string> sign_in_provider_;
  std::optional<flutter::EncodableMap> claims_;
  std::optional<std::string> sign_in_second_factor_;
};

// Carried only. Code 136, 5 fields.
class PigeonMultiFactorInfo {
 public:
  static constexpr char kRecordName[] = "PigeonMultiFactorInfo";
  static constexpr size_t kFieldCount = 5;
  PigeonMultiFactorInfo() = default;
  PigeonMultiFactorInfo(double enrollment_timestamp, std::string uid);

  const std::optional<std::string>& display_name() const {
    return display_name_;
  }
  // std::nullopt clears the field.
  void set_display_name(std::optional<std::string> value) {
    display_name_ = std::move(value);
  }
  double enrollment_timestamp() const { return enrollment_timestamp_; }
  void set_enrollment_timestamp(double value) { enrollment_timestamp_ = value; }
  const std::optional<std::string>& factor_id() const { return factor_id_; }
  // std::nullopt clears the field.
  void set_factor_id(std::optional<std::string> value) {
    factor_id_ = std::move(value);
  }
  const std::string& uid() const { return uid_; }
  void set_uid(std::string value) { uid_ = std::move(value); }
  const std::optional<std::string>& phone_number() const {
    return phone_number_;
  }
  // std::nullopt clears the field.
  void set_phone_number(std::optional<std::string> value) {
    phone_number_ = std::move(value);
  }

  // Nothing when the list cannot make the record: shorter than
  // kFieldCount, a null at a required position or a wrong type anywhere.
  static std::optional<PigeonMultiFactorInfo> DecodeFromList(
      const flutter::EncodableList& list);
  flutter::EncodableList EncodeToList() const;

 private:
  std::optional<std::string> display_name_;
  double enrollment_timestamp_ = 0.0;
  std::optional<std::string> factor_id_;
  std::string uid_;
  std::optional<std::string> phone_number_;
};

// Carried only. Code 137, 1 fields.
class PigeonMultiFactorSession {
 public:
  static constexpr char kRecordName[] = "PigeonMultiFactorSession";
  static constexpr size_t kFieldCount = 1;
  PigeonMultiFactorSession() = default;
  explicit PigeonMultiFactorSession(std::string id);

  const std::string& id() const { return id_; }
  void set_id(std::string value) { id_ = std::move(value); }

  // Nothing when the list cannot make the record: shorter than
  // kFieldCount, a null at a required position or a wrong type anywhere.
  static std::optional<PigeonMultiFactorSession> DecodeFromList(
      const flutter::EncodableList& list);
  flutter::EncodableList EncodeToList() const;

 private:
  std::string id_;
};

// Carried only. Code 138, 2 fields.
class PigeonPhoneMultiFactorAssertion {
 public:
  static constexpr char kRecordName[] = "PigeonPhoneMultiFactorAssertion";
  static constexpr size_t kFieldCount = 2;
  PigeonPhoneMultiFactorAssertion() = default;
  PigeonPhoneMultiFactorAssertion(std::string verification_id,
                                  std::string verification_code);

  const std::string& verification_id() const { return verification_id_; }
  void set_verification_id(std::string value) {
    verification_id_ = std::move(value);
  }
  const std::string& verification_code() const { return verification_code_; }
  void set_verification_code(std::string value) {
    verification_code_ = std::move(value);
  }

  // Nothing when the list cannot make the record: shorter than
  // kFieldCount, a null at a required position or a wrong type anywhere.
  static std::optional<PigeonPhoneMultiFactorAssertion> DecodeFromList(
      const flutter::EncodableList& list);
  flutter::EncodableList EncodeToList() const;

 private:
  std::string verification_id_;
  std::string verification_code_;
};

// A federated provider request. Code 139, 3 fields.
class PigeonSignInProvider {
 public:
  static constexpr char kRecordName[] = "PigeonSignInProvider";
  static constexpr size_t kFieldCount = 3;
  PigeonSignInProvider() = default;
  explicit PigeonSignInProvider(std::string provider_id);

  const std::string& provider_id() const { return provider_id_; }
  void set_provider_id(std::string value) { provider_id_ = std::move(value); }
  const std::optional<flutter::EncodableList>& scopes() const {
    return scopes_;
  }
  // std::nullopt clears the field.
  void set_scopes(std::optional<flutter::EncodableList> value) {
    scopes_ = std::move(value);
  }
  const std::optional<flutter::EncodableMap>& custom_parameters() const {
    return custom_parameters_;
  }
  // std::nullopt clears the field.
  void set_custom_parameters(std::optional<flutter::EncodableMap> value) {
    custom_parameters_ = std::move(value);
  }

  // Nothing when the list cannot make the record: shorter than
  // kFieldCount, a null at a required position or a wrong type anywhere.
  static std::optional<PigeonSignInProvider> DecodeFromList(
      const flutter::EncodableList& list);
  flutter::EncodableList EncodeToList() const;

 private:
  std::string provider_id_;
  std::optional<flutter::EncodableList> scopes_;
  std::optional<flutter::EncodableMap> custom_parameters_;
};

// Carried only. Code 140, 5 fields.
class PigeonTotpSecret {
 public:
  static constexpr char kRecordName[] = "PigeonTotpSecret";
  static constexpr size_t kFieldCount = 5;
  PigeonTotpSecret() = default;
  explicit PigeonTotpSecret(std::string secret_key);

  const std::optional<int64_t>& code_interval_seconds() const {
    return code_interval_seconds_;
  }
  // std::nullopt clears the field.
  void set_code_interval_seconds(std::optional<int64_t> value) {
    code_interval_seconds_ = std::move(value);
  }
  const std::optional<int64_t>& code_length() const { return code_length_; }
  // std::nullopt clears the field.
  void set_code_length(std::optional<int64_t> value) {
    code_length_ = std::move(value);
  }
  const std::optional<int64_t>& enrollment_completion_deadline() const {
    return enrollment_completion_deadline_;
  }
  // std::nullopt clears the field.
  void set_enrollment_completion_deadline(std::optional<int64_t> value) {
    enrollment_completion_deadline_ = std::move(value);
  }
  const std::optional<std::string>& hashing_algorithm() const {
    return hashing_algorithm_;
  }
  // std::nullopt clears the field.
  void set_hashing_algorithm(std::optional<std::string> value) {
    hashing_algorithm_ = std::move(value);
  }
  const std::string& secret_key() const { return secret_key_; }
  void set_secret_key(std::string value) { secret_key_ = std::move(value); }

  // Nothing when the list cannot make the record: shorter than
  // kFieldCount, a null at a required position or a wrong type anywhere.
  static std::optional<PigeonTotpSecret> DecodeFromList(
      const flutter::EncodableList& list);
  flutter::EncodableList EncodeToList() const;

 private:
  std::optional<int64_t> code_interval_seconds_;
  std::optional<int64_t> code_length_;
  std::optional<int64_t> enrollment_completion_deadline_;
  std::optional<std::string> hashing_algorithm_;
  std::string secret_key_;
};

// The user's own data. Code 143, 12 fields.
class PigeonUserInfo {
 public:
  static constexpr char kRecordName[] = "PigeonUserInfo";
  static constexpr size_t kFieldCount = 12;
  PigeonUserInfo() = default;
  PigeonUserInfo(std::string uid, bool is_anonymous, bool is_email_verified);

  const std::string& uid() const { return uid_; }
  void set_uid(std::string value) { uid_ = std::move(value); }
  const std::optional<std::string>& email() const { return email_; }
  // std::nullopt clears the field.
  void set_email(std::optional<std::string> value) {
    email_ = std::move(value);
  }
  const std::optional<std::string>& display_name() const {
    return display_name_;
  }
  // std::nullopt clears the field.
  void set_display_name(std::optional<std::string> value) {
    display_name_ = std::move(value);
  }
  const std::optional<std::string>& photo_url() const { return photo_url_; }
  // std::nullopt clears the field.
  void set_photo_url(std::optional<std::string> value) {
    photo_url_ = std::move(value);
  }
  const std::optional<std::string>& phone_number() const {
    return phone_number_;
  }
  // std::nullopt clears the field.
  void set_phone_number(std::optional<std::string> value) {
    phone_number_ = std::move(value);
  }
  bool is_anonymous() const { return is_anonymous_; }
  void set_is_anonymous(bool value) { is_anonymous_ = value; }
  bool is_email_verified() const { return is_email_verified_; }
  void set_is_email_verified(bool value) { is_email_verified_ = value; }
  const std::optional<std::string>& provider_id() const { return provider_id_; }
  // std::nullopt clears the field.
  void set_provider_id(std::optional<std::string> value) {
    provider_id_ = std::move(value);
  }
  const std::optional<std::string>& tenant_id() const { return tenant_id_; }
  // std::nullopt clears the field.
  void set_tenant_id(std::optional<std::string> value) {
    tenant_id_ = std::move(value);
  }
  const std::optional<std::string>& refresh_token() const {
    return refresh_token_;
  }
  // std::nullopt clears the field.
  void set_refresh_token(std::optional<std::string> value) {
    refresh_token_ = std::move(value);
  }
  const std::optional<int64_t>& creation_timestamp() const {
    return creation_timestamp_;
  }
  // std::nullopt clears the field.
  void set_creation_timestamp(std::optional<int64_t> value) {
    creation_timestamp_ = std::move(value);
  }
  const std::optional<int64_t>& last_sign_in_timestamp() const {
    return last_sign_in_timestamp_;
  }
  // std::nullopt clears the field.
  void set_last_sign_in_timestamp(std::optional<int64_t> value) {
    last_sign_in_timestamp_ = std::move(value);
  }

  // Nothing when the list cannot make the record: shorter than
  // kFieldCount, a null at a required position or a wrong type anywhere.
  static std::optional<PigeonUserInfo> DecodeFromList(
      const flutter::EncodableList& list);
  flutter::EncodableList EncodeToList() const;

 private:
  std::string uid_;
  std::optional<std::string> email_;
  std::optional<std::string> display_name_;
  std::optional<std::string> photo_url_;
  std::optional<std::string> phone_number_;
  bool is_anonymous_ = false;
  bool is_email_verified_ = false;
  std::optional<std::string> provider_id_;
  std::optional<std::string> tenant_id_;
  std::optional<std::string> refresh_token_;
  std::optional<int64_t> creation_timestamp_;
  std::optional<int64_t> last_sign_in_timestamp_;
};

// A user with one map per linked provider. Code 142, 2 fields.
class PigeonUserDetails {
 public:
  static constexpr char kRecordName[] = "PigeonUserDetails";
  static constexpr size_t kFieldCount = 2;
  PigeonUserDetails() = default;
  PigeonUserDetails(PigeonUserInfo user_info,
                    flutter::EncodableList provider_data);

  const PigeonUserInfo& user_info() const { return user_info_; }
  void set_user_info(PigeonUserInfo value) { user_info_ = std::move(value); }
  const flutter::EncodableList& provider_data() const { return provider_data_; }
  void set_provider_data(flutter::EncodableList value) {
    provider_data_ = std::move(value);
  }

  // Nothing when the list cannot make the record: shorter than
  // kFieldCount, a null at a required position or a wrong type anywhere.
  static std::optional<PigeonUserDetails> DecodeFromList(
      const flutter::EncodableList& list);
  flutter::EncodableList EncodeToList() const;

 private:
  PigeonUserInfo user_info_;
  flutter::EncodableList provider_data_;
};

// The answer to a sign-in, link or re-authentication. Code 141, 3 fields.
class PigeonUserCredential {
 public:
  static constexpr char kRecordName[] = "PigeonUserCredential";
  static constexpr size_t kFieldCount = 3;
  PigeonUserCredential() = default;
  // Copies nested records deeply.
  PigeonUserCredential(const PigeonUserCredential& other);
  PigeonUserCredential& operator=(const PigeonUserCredential& other);
  PigeonUserCredential(PigeonUserCredential&&) = default;
  PigeonUserCredential& operator=(PigeonUserCredential&&) = default;

  // Null when absent.
  const PigeonUserDetails* user() const { return user_.get(); }
  void set_user(const PigeonUserDetails* value) {
    user_ = value ? std::make_unique<PigeonUserDetails>(*value) : nullptr;
  }
  void set_user(PigeonUserDetails value) {
    user_ = std::make_unique<PigeonUserDetails>(std::move(value));
  }
  // Null when absent.
  const PigeonAdditionalUserInfo* additional_user_info() const {
    return additional_user_info_.get();
  }
  void set_additional_user_info(const PigeonAdditionalUserInfo* value) {
    additional_user_info_ =
        value ? std::make_unique<PigeonAdditionalUserInfo>(*value) : nullptr;
  }
  void set_additional_user_info(PigeonAdditionalUserInfo value) {
    additional_user_info_ =
        std::make_unique<PigeonAdditionalUserInfo>(std::move(value));
  }
  // Null when absent.
  const PigeonAuthCredential* credential() const { return credential_.get(); }
  void set_credential(const PigeonAuthCredential* value) {
    credential_ =
        value ? std::make_unique<PigeonAuthCredential>(*value) : nullptr;
  }
  void set_credential(PigeonAuthCredential value) {
    credential_ = std::make_unique<PigeonAuthCredential>(std::move(value));
  }

  // Nothing when the list cannot make the record: shorter than
  // kFieldCount, a null at a required position or a wrong type anywhere.
  static std::optional<PigeonUserCredential> DecodeFromList(
      const flutter::EncodableList& list);
  flutter::EncodableList EncodeToList() const;

 private:
  std::unique_ptr<PigeonUserDetails> user_;
  std::unique_ptr<PigeonAdditionalUserInfo> additional_user_info_;
  std::unique_ptr<PigeonAuthCredential> credential_;
};

// A profile update request. Code 144, 4 fields.
class PigeonUserProfile {
 public:
  static constexpr char kRecordName[] = "PigeonUserProfile";
  static constexpr size_t kFieldCount = 4;
  PigeonUserProfile() = default;
  PigeonUserProfile(bool display_name_changed, bool photo_url_changed);

  const std::optional<std::string>& display_name() const {
    return display_name_;
  }
  // std::nullopt clears the field.
  void set_display_name(std::optional<std::string> value) {
    display_name_ = std::move(value);
  }
  const std::optional<std::string>& photo_url() const { return photo_url_; }
  // std::nullopt clears the field.
  void set_photo_url(std::optional<std::string> value) {
    photo_url_ = std::move(value);
  }
  bool display_name_changed() const { return display_name_changed_; }
  void set_display_name_changed(bool value) { display_name_changed_ = value; }
  bool photo_url_changed() const { return photo_url_changed_; }
  void set_photo_url_changed(bool value) { photo_url_changed_ = value; }

  // Nothing when the list cannot make the record: shorter than
  // kFieldCount, a null at a required position or a wrong type anywhere.
  static std::optional<PigeonUserProfile> DecodeFromList(
      const flutter::EncodableList& list);
  flutter::EncodableList EncodeToList() const;

 private:
  std::optional<std::string> display_name_;
  std::optional<std::string> photo_url_;
  bool display_name_changed_ = false;
  bool photo_url_changed_ = false;
};

// Carried only. Code 145, 6 fields.
class PigeonVerifyPhoneNumberRequest {
 public:
  static constexpr char kRecordName[] = "PigeonVerifyPhoneNumberRequest";
  static constexpr size_t kFieldCount = 6;
  PigeonVerifyPhoneNumberRequest() = default;
  explicit PigeonVerifyPhoneNumberRequest(int64_t timeout);

  const std::optional<std::string>& phone_number() const {
    return phone_number_;
  }
  // std::nullopt clears the field.
  void set_phone_number(std::optional<std::string> value) {
    phone_number_ = std::move(value);
  }
  int64_t timeout() const { return timeout_; }
  void set_timeout(int64_t value) { timeout_ = value; }
  const std::optional<int64_t>& force_resending_token() const {
    return force_resending_token_;
  }
  // std::nullopt clears the field.
  void set_force_resending_token(std::optional<int64_t> value) {
    force_resending_token_ = std::move(value);
  }
  const std::optional<std::string>& auto_retrieved_sms_code_for_testing()
      const {
    return auto_retrieved_sms_code_for_testing_;
  }
  // std::nullopt clears the field.
  void set_auto_retrieved_sms_code_for_testing(
      std::optional<std::string> value) {
    auto_retrieved_sms_code_for_testing_ = std::move(value);
  }
  const std::optional<std::string>& multi_factor_info_id() const {
    return multi_factor_info_id_;
  }
  // std::nullopt clears the field.
  void set_multi_factor_info_id(std::optional<std::string> value) {
    multi_factor_info_id_ = std::move(value);
  }
  const std::optional<std::string>& multi_factor_session_id() const {
    return multi_factor_session_id_;
  }
  // std::nullopt clears the field.
  void set_multi_factor_session_id(std::optional<std::string> value) {
    multi_factor_session_id_ = std::move(value);
  }

  // Nothing when the list cannot make the record: shorter than
  // kFieldCount, a null at a required position or a wrong type anywhere.
  static std::optional<PigeonVerifyPhoneNumberRequest> DecodeFromList(
      const flutter::EncodableList& list);
  flutter::EncodableList EncodeToList() const;

 private:
  std::optional<std::string> phone_number_;
  int64_t timeout_ = 0;
  std::optional<int64_t> force_resending_token_;
  std::optional<std::string> auto_retrieved_sms_code_for_testing_;
  std::optional<std::string> multi_factor_info_id_;
  std::optional<std::string> multi_factor_session_id_;
};

}  // namespace firebase_auth_windows

#endif  // BRIDGES_AUTH_RECORDS_H_
