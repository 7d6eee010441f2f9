#ifndef BRIDGES_CORE_RECORDS_H_
#define BRIDGES_CORE_RECORDS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "platform/flutter/encodable_value.h"

namespace firebase_core_windows {

// An app's options as the interface code sends and receives them: fourteen
// positions, the four required strings first. Only some positions reach an
// app; the record keeps every position it decodes.
//
// Decoding is lenient: a position that is missing from a short list or
// holds a value of another type leaves its member at its default (the
// empty string, or unset).
//
// Thread-safety: a plain value type.
class PigeonFirebaseOptions {
 public:
  static constexpr char kRecordName[] = "PigeonFirebaseOptions";
  static constexpr size_t kFieldCount = 14;

  PigeonFirebaseOptions() = default;
  PigeonFirebaseOptions(std::string api_key, std::string app_id,
                        std::string messaging_sender_id,
                        std::string project_id);

  const std::string& api_key() const { return api_key_; }
  void set_api_key(std::string value) { api_key_ = std::move(value); }
  const std::string& app_id() const { return app_id_; }
  void set_app_id(std::string value) { app_id_ = std::move(value); }
  const std::string& messaging_sender_id() const {
    return messaging_sender_id_;
  }
  void set_messaging_sender_id(std::string value) {
    messaging_sender_id_ = std::move(value);
  }
  const std::string& project_id() const { return project_id_; }
  void set_project_id(std::string value) { project_id_ = std::move(value); }

  // The optional positions are named after the interface code's options.
  const std::optional<std::string>& auth_domain() const { return auth_domain_; }
  void set_auth_domain(std::optional<std::string> value) {
    auth_domain_ = std::move(value);
  }
  const std::optional<std::string>& database_url() const {
    return database_url_;
  }
  void set_database_url(std::optional<std::string> value) {
    database_url_ = std::move(value);
  }
  const std::optional<std::string>& storage_bucket() const {
    return storage_bucket_;
  }
  void set_storage_bucket(std::optional<std::string> value) {
    storage_bucket_ = std::move(value);
  }
  const std::optional<std::string>& measurement_id() const {
    return measurement_id_;
  }
  void set_measurement_id(std::optional<std::string> value) {
    measurement_id_ = std::move(value);
  }
  const std::optional<std::string>& tracking_id() const { return tracking_id_; }
  void set_tracking_id(std::optional<std::string> value) {
    tracking_id_ = std::move(value);
  }
  const std::optional<std::string>& deep_link_url_scheme() const {
    return deep_link_url_scheme_;
  }
  void set_deep_link_url_scheme(std::optional<std::string> value) {
    deep_link_url_scheme_ = std::move(value);
  }
  const std::optional<std::string>& android_client_id() const {
    return android_client_id_;
  }
  void set_android_client_id(std::optional<std::string> value) {
    android_client_id_ = std::move(value);
  }
  const std::optional<std::string>& ios_client_id() const {
    return ios_client_id_;
  }
  void set_ios_client_id(std::optional<std::string> value) {
    ios_client_id_ = std::move(value);
  }
  const std::optional<std::string>& ios_bundle_id() const {
    return ios_bundle_id_;
  }
  void set_ios_bundle_id(std::optional<std::string> value) {
    ios_bundle_id_ = std::move(value);
  }
  const std::optional<std::string>& app_group_id() const {
    return app_group_id_;
  }
  void set_app_group_id(std::optional<std::string> value) {
    app_group_id_ = std::move(value);
  }

  static PigeonFirebaseOptions DecodeFromList(
      const flutter::EncodableList& list);
  // Fourteen values; unset members as null.
  flutter::EncodableList EncodeToList() const;

 private:
  std::string api_key_;                              // 0
  std::string app_id_;                               // 1
  std::string messaging_sender_id_;                  // 2
  std::string project_id_;                           // 3
  std::optional<std::string> auth_domain_;           // 4
  std::optional<std::string> database_url_;          // 5
  std::optional<std::string> storage_bucket_;        // 6
  std::optional<std::string> measurement_id_;        // 7
  std::optional<std::string> tracking_id_;           // 8
  std::optional<std::string> deep_link_url_scheme_;  // 9
  std::optional<std::string> android_client_id_;     // 10
  std::optional<std::string> ios_client_id_;         // 11
  std::optional<std::string> ios_bundle_id_;         // 12
  std::optional<std::string> app_group_id_;          // 13
};

// The description of one app: its name, its options (nested as their own
// plain field list, not as a coded record), a flag and a map this host
// always leaves null and empty. Decoding is lenient, as above.
//
// Thread-safety: a plain value type.
class PigeonInitializeResponse {
 public:
  static constexpr char kRecordName[] = "PigeonInitializeResponse";
  static constexpr size_t kFieldCount = 4;

  PigeonInitializeResponse() = default;
  PigeonInitializeResponse(std::string name, PigeonFirebaseOptions options,
                           flutter::EncodableMap extra_values);

  const std::string& name() const { return name_; }
  void set_name(std::string value) { name_ = std::move(value); }
  const PigeonFirebaseOptions& options() const { return options_; }
  void set_options(PigeonFirebaseOptions value) { options_ = std::move(value); }
  const std::optional<bool>& optional_flag() const { return optional_flag_; }
  void set_optional_flag(std::optional<bool> value) { optional_flag_ = value; }
  const flutter::EncodableMap& extra_values() const { return extra_values_; }
  void set_extra_values(flutter::EncodableMap value) {
    extra_values_ = std::move(value);
  }

  static PigeonInitializeResponse DecodeFromList(
      const flutter::EncodableList& list);
  flutter::EncodableList EncodeToList() const;

 private:
  std::string name_;
  PigeonFirebaseOptions options_;
  std::optional<bool> optional_flag_;
  flutter::EncodableMap extra_values_;
};

}  // namespace firebase_core_windows

#endif  // BRIDGES_CORE_RECORDS_H_
