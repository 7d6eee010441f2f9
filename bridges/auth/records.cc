/*
 * Converts each authentication record to and from the list form the channel codec carries. Every
 * decoder starts from a default-constructed record and reads each field by its index with a strict
 * FieldReader given the record's field count. It gives nullopt unless the reader is still ok after
 * the last read. Every encoder writes the fields with ToWire in index order, so a field's place in
 * EncodeToList is the index its decoder reads. The fields read as required are exactly the ones
 * the value constructors take, and the rest keep their defaults until decoded. Nested records pass
 * through the same reader and ToWire, and PigeonUserCredential holds its parts by pointer and
 * copies them deeply.
 */
#include "bridges/auth/records.h"

#include <utility>

#include "bridges/pigeon/record_fields.h"
#include "bridges/pigeon/wire.h"

namespace firebase_auth_windows {

using flutter::EncodableList;
using pigeon::FieldReader;
using pigeon::ToWire;

// Takes only the app name, the record's one required field; tenant_id_ and custom_auth_domain_
// start at their defaults.
AuthPigeonFirebaseApp::AuthPigeonFirebaseApp(std::string app_name)
    : app_name_(std::move(app_name)) {}

std::optional<AuthPigeonFirebaseApp> AuthPigeonFirebaseApp::DecodeFromList(
    const EncodableList& list) {
  AuthPigeonFirebaseApp record;
  // Every decoder below begins with the same reader setup: this record's kFieldCount and strict
  // mode.
  FieldReader fields(list, kFieldCount, FieldReader::Mode::kStrict);
  fields.Required(0, &record.app_name_);
  fields.Optional(1, &record.tenant_id_);
  fields.Optional(2, &record.custom_auth_domain_);
  // A single check after all reads means a bad field anywhere discards the whole record rather
  // than leaving it partly filled.
  if (!fields.ok()) return std::nullopt;
  return record;
}

// Positions match the decoder: app_name_ at 0, tenant_id_ at 1, custom_auth_domain_ at 2.
EncodableList AuthPigeonFirebaseApp::EncodeToList() const {
  return EncodableList{
      ToWire(app_name_),
      ToWire(tenant_id_),
      ToWire(custom_auth_domain_),
  };
}

// Both fields are read as optional, so only the reader's verdict can make this give nullopt.
std::optional<PigeonActionCodeInfoData>
PigeonActionCodeInfoData::DecodeFromList(const EncodableList& list) {
  PigeonActionCodeInfoData record;
  FieldReader fields(list, kFieldCount, FieldReader::Mode::kStrict);
  fields.Optional(0, &record.email_);
  fields.Optional(1, &record.previous_email_);
  if (!fields.ok()) return std::nullopt;
  return record;
}

EncodableList PigeonActionCodeInfoData::EncodeToList() const {
  return EncodableList{
      ToWire(email_),
      ToWire(previous_email_),
  };
}

// Both fields are required, and data_ is itself a record, nested at position 1.
PigeonActionCodeInfo::PigeonActionCodeInfo(int32_t operation,
                                           PigeonActionCodeInfoData data)
    : operation_(operation), data_(std::move(data)) {}

// Fails unless both the operation and the nested data record are read.
std::optional<PigeonActionCodeInfo> PigeonActionCodeInfo::DecodeFromList(
    const EncodableList& list) {
  PigeonActionCodeInfo record;
  FieldReader fields(list, kFieldCount, FieldReader::Mode::kStrict);
  fields.Required(0, &record.operation_);
  fields.Required(1, &record.data_);
  if (!fields.ok()) return std::nullopt;
  return record;
}

// data_ goes through ToWire as a nested record, the reverse of reading it at index 1.
EncodableList PigeonActionCodeInfo::EncodeToList() const {
  return EncodableList{
      ToWire(operation_),
      ToWire(data_),
  };
}

PigeonActionCodeSettings::PigeonActionCodeSettings(std::string url,
                                                   bool handle_code_in_app,
                                                   bool android_install_app)
    : url_(std::move(url)),
      handle_code_in_app_(handle_code_in_app),
      android_install_app_(android_install_app) {}

// The required fields sit at indexes 0, 2 and 5, so they are read first and the optional ones fill
// the gaps; read order moves no field, since each read names its index.
std::optional<PigeonActionCodeSettings>
PigeonActionCodeSettings::DecodeFromList(const EncodableList& list) {
  PigeonActionCodeSettings record;
  FieldReader fields(list, kFieldCount, FieldReader::Mode::kStrict);
  fields.Required(0, &record.url_);
  fields.Required(2, &record.handle_code_in_app_);
  fields.Required(5, &record.android_install_app_);
  fields.Optional(1, &record.dynamic_link_domain_);
  fields.Optional(3, &record.ios_bundle_id_);
  fields.Optional(4, &record.android_package_name_);
  fields.Optional(6, &record.android_minimum_version_);
  fields.Optional(7, &record.link_domain_);
  if (!fields.ok()) return std::nullopt;
  return record;
}

// Eight positions: url_ 0, dynamic_link_domain_ 1, handle_code_in_app_ 2, ios_bundle_id_ 3,
// android_package_name_ 4, android_install_app_ 5, android_minimum_version_ 6, link_domain_ 7,
// matching the indexes read above.
EncodableList PigeonActionCodeSettings::EncodeToList() const {
  return EncodableList{
      ToWire(url_),
      ToWire(dynamic_link_domain_),
      ToWire(handle_code_in_app_),
      ToWire(ios_bundle_id_),
      ToWire(android_package_name_),
      ToWire(android_install_app_),
      ToWire(android_minimum_version_),
      ToWire(link_domain_),
  };
}

// is_new_user_ is the one required field; the provider, username, authorization code and profile
// are read as optional.
PigeonAdditionalUserInfo::PigeonAdditionalUserInfo(bool is_new_user)
    : is_new_user_(is_new_user) {}

std::optional<PigeonAdditionalUserInfo>
PigeonAdditionalUserInfo::DecodeFromList(const EncodableList& list) {
  PigeonAdditionalUserInfo record;
  FieldReader fields(list, kFieldCount, FieldReader::Mode::kStrict);
  fields.Required(0, &record.is_new_user_);
  fields.Optional(1, &record.provider_id_);
  fields.Optional(2, &record.username_);
  fields.Optional(3, &record.authorization_code_);
  fields.Optional(4, &record.profile_);
  if (!fields.ok()) return std::nullopt;
  return record;
}

// Two fields per source line, still in index order 0 to 4.
EncodableList PigeonAdditionalUserInfo::EncodeToList() const {
  return EncodableList{
      ToWire(is_new_user_),        ToWire(provider_id_), ToWire(username_),
      ToWire(authorization_code_), ToWire(profile_),
  };
}

PigeonAuthCredential::PigeonAuthCredential(std::string provider_id,
                                           std::string sign_in_method,
                                           int64_t native_id)
    : provider_id_(std::move(provider_id)),
      sign_in_method_(std::move(sign_in_method)),
      native_id_(native_id) {}

// provider_id_, sign_in_method_ and native_id_ are all required, and only access_token_ at 3 is
// read as optional.
std::optional<PigeonAuthCredential> PigeonAuthCredential::DecodeFromList(
    const EncodableList& list) {
  PigeonAuthCredential record;
  FieldReader fields(list, kFieldCount, FieldReader::Mode::kStrict);
  fields.Required(0, &record.provider_id_);
  fields.Required(1, &record.sign_in_method_);
  fields.Required(2, &record.native_id_);
  fields.Optional(3, &record.access_token_);
  if (!fields.ok()) return std::nullopt;
  return record;
}

EncodableList PigeonAuthCredential::EncodeToList() const {
  return EncodableList{
      ToWire(provider_id_),
      ToWire(sign_in_method_),
      ToWire(native_id_),
      ToWire(access_token_),
  };
}

// Only the testing switch is required; the access group, phone number, SMS code and recaptcha flag
// are read as optional.
PigeonFirebaseAuthSettings::PigeonFirebaseAuthSettings(
    bool app_verification_disabled_for_testing)
    : app_verification_disabled_for_testing_(
          app_verification_disabled_for_testing) {}

std::optional<PigeonFirebaseAuthSettings>
PigeonFirebaseAuthSettings::DecodeFromList(const EncodableList& list) {
  PigeonFirebaseAuthSettings record;
  FieldReader fields(list, kFieldCount, FieldReader::Mode::kStrict);
  fields.Required(0, &record.app_verification_disabled_for_testing_);
  fields.Optional(1, &record.user_access_group_);
  fields.Optional(2, &record.phone_number_);
  fields.Optional(3, &record.sms_code_);
  fields.Optional(4, &record.force_recaptcha_flow_);
  if (!fields.ok()) return std::nullopt;
  return record;
}

EncodableList PigeonFirebaseAuthSettings::EncodeToList() const {
  return EncodableList{
      ToWire(app_verification_disabled_for_testing_),
      ToWire(user_access_group_),
      ToWire(phone_number_),
      ToWire(sms_code_),
      ToWire(force_recaptcha_flow_),
  };
}

// All seven fields are read as optional, so the reader's ok() alone decides failure.
std::optional<PigeonIdTokenResult> PigeonIdTokenResult::DecodeFromList(
    const EncodableList& list) {
  PigeonIdTokenResult record;
  FieldReader fields(list, kFieldCount, FieldReader::Mode::kStrict);
  fields.Optional(0, &record.token_);
  fields.Optional(1, &record.expiration_timestamp_);
  fields.Optional(2, &record.auth_timestamp_);
  fields.Optional(3, &record.issued_at_timestamp_);
  fields.Optional(4, &record.sign_in_provider_);
  fields.Optional(5, &record.claims_);
  fields.Optional(6, &record.sign_in_second_factor_);
  if (!fields.ok()) return std::nullopt;
  return record;
}

// Seven positions, from token_ at 0 through sign_in_second_factor_ at 6.
EncodableList PigeonIdTokenResult::EncodeToList() const {
  return EncodableList{
      ToWire(token_),
      ToWire(expiration_timestamp_),
      ToWire(auth_timestamp_),
      ToWire(issued_at_timestamp_),
      ToWire(sign_in_provider_),
      ToWire(claims_),
      ToWire(sign_in_second_factor_),
  };
}

// The constructor takes the two required fields, which sit at 1 and 3 rather than at the front.
PigeonMultiFactorInfo::PigeonMultiFactorInfo(double enrollment_timestamp,
                                             std::string uid)
    : enrollment_timestamp_(enrollment_timestamp), uid_(std::move(uid)) {}

std::optional<PigeonMultiFactorInfo> PigeonMultiFactorInfo::DecodeFromList(
    const EncodableList& list) {
  PigeonMultiFactorInfo record;
  FieldReader fields(list, kFieldCount, FieldReader::Mode::kStrict);
  // Example: for a five-element list, element 1 becomes enrollment_timestamp_ and element 3
  // becomes uid_, while 0, 2 and 4 fill the optional display name, factor id and phone number.
  fields.Required(1, &record.enrollment_timestamp_);
  fields.Required(3, &record.uid_);
  fields.Optional(0, &record.display_name_);
  fields.Optional(2, &record.factor_id_);
  fields.Optional(4, &record.phone_number_);
  if (!fields.ok()) return std::nullopt;
  return record;
}

// Encoded back in index order, so enrollment_timestamp_ returns to position 1 and uid_ to 3.
EncodableList PigeonMultiFactorInfo::EncodeToList() const {
  return EncodableList{
      ToWire(display_name_), ToWire(enrollment_timestamp_), ToWire(factor_id_),
      ToWire(uid_),          ToWire(phone_number_),
  };
}

// A session is just its id, the single required field.
PigeonMultiFactorSession::PigeonMultiFactorSession(std::string id)
    : id_(std::move(id)) {}

std::optional<PigeonMultiFactorSession>
PigeonMultiFactorSession::DecodeFromList(const EncodableList& list) {
  PigeonMultiFactorSession record;
  FieldReader fields(list, kFieldCount, FieldReader::Mode::kStrict);
  fields.Required(0, &record.id_);
  if (!fields.ok()) return std::nullopt;
  return record;
}

EncodableList PigeonMultiFactorSession::EncodeToList() const {
  return EncodableList{
      ToWire(id_),
  };
}

// The verification id and code are both required, at 0 and 1.
PigeonPhoneMultiFactorAssertion::PigeonPhoneMultiFactorAssertion(
    std::string verification_id, std::string verification_code)
    : verification_id_(std::move(verification_id)),
      verification_code_(std::move(verification_code)) {}

std::optional<PigeonPhoneMultiFactorAssertion>
PigeonPhoneMultiFactorAssertion::DecodeFromList(const EncodableList& list) {
  PigeonPhoneMultiFactorAssertion record;
  FieldReader fields(list, kFieldCount, FieldReader::Mode::kStrict);
  fields.Required(0, &record.verification_id_);
  fields.Required(1, &record.verification_code_);
  if (!fields.ok()) return std::nullopt;
  return record;
}

EncodableList PigeonPhoneMultiFactorAssertion::EncodeToList() const {
  return EncodableList{
      ToWire(verification_id_),
      ToWire(verification_code_),
  };
}

// provider_id_ is required, while scopes_ and custom_parameters_ at 1 and 2 are read as optional.
PigeonSignInProvider::PigeonSignInProvider(std::string provider_id)
    : provider_id_(std::move(provider_id)) {}

std::optional<PigeonSignInProvider> PigeonSignInProvider::DecodeFromList(
    const EncodableList& list) {
  PigeonSignInProvider record;
  FieldReader fields(list, kFieldCount, FieldReader::Mode::kStrict);
  fields.Required(0, &record.provider_id_);
  fields.Optional(1, &record.scopes_);
  fields.Optional(2, &record.custom_parameters_);
  if (!fields.ok()) return std::nullopt;
  return record;
}

EncodableList PigeonSignInProvider::EncodeToList() const {
  return EncodableList{
      ToWire(provider_id_),
      ToWire(scopes_),
      ToWire(custom_parameters_),
  };
}

// The constructor takes only the secret key, which comes last in the list.
PigeonTotpSecret::PigeonTotpSecret(std::string secret_key)
    : secret_key_(std::move(secret_key)) {}

std::optional<PigeonTotpSecret> PigeonTotpSecret::DecodeFromList(
    const EncodableList& list) {
  PigeonTotpSecret record;
  FieldReader fields(list, kFieldCount, FieldReader::Mode::kStrict);
  // Index 4 is read first because it is the one required field; indexes 0 to 3 are read as
  // optional.
  fields.Required(4, &record.secret_key_);
  fields.Optional(0, &record.code_interval_seconds_);
  fields.Optional(1, &record.code_length_);
  fields.Optional(2, &record.enrollment_completion_deadline_);
  fields.Optional(3, &record.hashing_algorithm_);
  if (!fields.ok()) return std::nullopt;
  return record;
}

// secret_key_ is written last, at index 4, matching its read.
EncodableList PigeonTotpSecret::EncodeToList() const {
  return EncodableList{
      ToWire(code_interval_seconds_),
      ToWire(code_length_),
      ToWire(enrollment_completion_deadline_),
      ToWire(hashing_algorithm_),
      ToWire(secret_key_),
  };
}

// Takes the three required fields: uid_ at 0 and the two flags at 5 and 6.
PigeonUserInfo::PigeonUserInfo(std::string uid, bool is_anonymous,
                               bool is_email_verified)
    : uid_(std::move(uid)),
      is_anonymous_(is_anonymous),
      is_email_verified_(is_email_verified) {}

std::optional<PigeonUserInfo> PigeonUserInfo::DecodeFromList(
    const EncodableList& list) {
  PigeonUserInfo record;
  FieldReader fields(list, kFieldCount, FieldReader::Mode::kStrict);
  // Covers twelve indexes, 0 to 11: the required uid and flags are read first, then the nine
  // optional fields in index order.
  fields.Required(0, &record.uid_);
  fields.Required(5, &record.is_anonymous_);
  fields.Required(6, &record.is_email_verified_);
  fields.Optional(1, &record.email_);
  fields.Optional(2, &record.display_name_);
  fields.Optional(3, &record.photo_url_);
  fields.Optional(4, &record.phone_number_);
  fields.Optional(7, &record.provider_id_);
  fields.Optional(8, &record.tenant_id_);
  fields.Optional(9, &record.refresh_token_);
  fields.Optional(10, &record.creation_timestamp_);
  fields.Optional(11, &record.last_sign_in_timestamp_);
  if (!fields.ok()) return std::nullopt;
  return record;
}

// Index order: uid_, then the four optional texts at 1 to 4, the flags at 5 and 6, and the rest
// from 7 to 11.
EncodableList PigeonUserInfo::EncodeToList() const {
  return EncodableList{
      ToWire(uid_),
      ToWire(email_),
      ToWire(display_name_),
      ToWire(photo_url_),
      ToWire(phone_number_),
      ToWire(is_anonymous_),
      ToWire(is_email_verified_),
      ToWire(provider_id_),
      ToWire(tenant_id_),
      ToWire(refresh_token_),
      ToWire(creation_timestamp_),
      ToWire(last_sign_in_timestamp_),
  };
}

// provider_data_ is kept as a plain EncodableList, and its elements are not decoded into records
// here.
PigeonUserDetails::PigeonUserDetails(PigeonUserInfo user_info,
                                     flutter::EncodableList provider_data)
    : user_info_(std::move(user_info)),
      provider_data_(std::move(provider_data)) {}

std::optional<PigeonUserDetails> PigeonUserDetails::DecodeFromList(
    const EncodableList& list) {
  PigeonUserDetails record;
  FieldReader fields(list, kFieldCount, FieldReader::Mode::kStrict);
  fields.Required(0, &record.user_info_);
  // Both fields are required: user_info_ is decoded as a nested PigeonUserInfo, and provider_data_
  // is taken as a list.
  fields.Required(1, &record.provider_data_);
  if (!fields.ok()) return std::nullopt;
  return record;
}

EncodableList PigeonUserDetails::EncodeToList() const {
  return EncodableList{
      ToWire(user_info_),
      ToWire(provider_data_),
  };
}

// Deep copy: each of the three parts is copied into a new object and a null part stays null, so a
// copy never shares a part with its source.
PigeonUserCredential::PigeonUserCredential(const PigeonUserCredential& other)
    : user_(other.user_ ? std::make_unique<PigeonUserDetails>(*other.user_)
                        : nullptr),
      additional_user_info_(other.additional_user_info_
                                ? std::make_unique<PigeonAdditionalUserInfo>(
                                      *other.additional_user_info_)
                                : nullptr),
      credential_(other.credential_ ? std::make_unique<PigeonAuthCredential>(
                                          *other.credential_)
                                    : nullptr) {}

// Assigns from a temporary built by the copy constructor above; the self check skips that work
// when assigning to itself.
PigeonUserCredential& PigeonUserCredential::operator=(
    const PigeonUserCredential& other) {
  if (this != &other) *this = PigeonUserCredential(other);
  return *this;
}

// All three parts are read as optional into their pointer members, so decoding fails only when the
// reader is not ok.
std::optional<PigeonUserCredential> PigeonUserCredential::DecodeFromList(
    const EncodableList& list) {
  PigeonUserCredential record;
  FieldReader fields(list, kFieldCount, FieldReader::Mode::kStrict);
  fields.Optional(0, &record.user_);
  fields.Optional(1, &record.additional_user_info_);
  fields.Optional(2, &record.credential_);
  if (!fields.ok()) return std::nullopt;
  return record;
}

// ToWire gets each pointer member in index order: user_, additional_user_info_, credential_.
EncodableList PigeonUserCredential::EncodeToList() const {
  return EncodableList{
      ToWire(user_),
      ToWire(additional_user_info_),
      ToWire(credential_),
  };
}

// Takes the two change flags, which are the required fields; the display name and photo URL are
// read as optional.
PigeonUserProfile::PigeonUserProfile(bool display_name_changed,
                                     bool photo_url_changed)
    : display_name_changed_(display_name_changed),
      photo_url_changed_(photo_url_changed) {}

std::optional<PigeonUserProfile> PigeonUserProfile::DecodeFromList(
    const EncodableList& list) {
  PigeonUserProfile record;
  FieldReader fields(list, kFieldCount, FieldReader::Mode::kStrict);
  // The flags sit at 2 and 3, after the optional name at 0 and photo URL at 1.
  fields.Required(2, &record.display_name_changed_);
  fields.Required(3, &record.photo_url_changed_);
  fields.Optional(0, &record.display_name_);
  fields.Optional(1, &record.photo_url_);
  if (!fields.ok()) return std::nullopt;
  return record;
}

EncodableList PigeonUserProfile::EncodeToList() const {
  return EncodableList{
      ToWire(display_name_),
      ToWire(photo_url_),
      ToWire(display_name_changed_),
      ToWire(photo_url_changed_),
  };
}

// timeout_ is the one required field, at index 1, between the phone number and the resending
// token.
PigeonVerifyPhoneNumberRequest::PigeonVerifyPhoneNumberRequest(int64_t timeout)
    : timeout_(timeout) {}

std::optional<PigeonVerifyPhoneNumberRequest>
PigeonVerifyPhoneNumberRequest::DecodeFromList(const EncodableList& list) {
  PigeonVerifyPhoneNumberRequest record;
  FieldReader fields(list, kFieldCount, FieldReader::Mode::kStrict);
  fields.Required(1, &record.timeout_);
  fields.Optional(0, &record.phone_number_);
  fields.Optional(2, &record.force_resending_token_);
  fields.Optional(3, &record.auto_retrieved_sms_code_for_testing_);
  fields.Optional(4, &record.multi_factor_info_id_);
  fields.Optional(5, &record.multi_factor_session_id_);
  if (!fields.ok()) return std::nullopt;
  return record;
}

// Six positions, from phone_number_ at 0 to multi_factor_session_id_ at 5, the same indexes the
// decoder reads.
EncodableList PigeonVerifyPhoneNumberRequest::EncodeToList() const {
  return EncodableList{
      ToWire(phone_number_),
      ToWire(timeout_),
      ToWire(force_resending_token_),
      ToWire(auto_retrieved_sms_code_for_testing_),
      ToWire(multi_factor_info_id_),
      ToWire(multi_factor_session_id_),
  };
}

}  // namespace firebase_auth_windows
