#ifndef FIREBASE_APP_APP_OPTIONS_H_
#define FIREBASE_APP_APP_OPTIONS_H_

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace firebase {

// The options that identify an app's backend project: nine strings, each
// empty by default. api_key, app_id and project_id are required to create
// an app; what the caller leaves empty may come from a services
// configuration file ("google-services-desktop.json", then
// "google-services.json") in the folder of the running executable.
//
// Thread-safety: a plain value; the static loaders may run on any thread.
class AppOptions {
 public:
  AppOptions() = default;

  const std::string& package_name() const { return package_name_; }
  void set_package_name(std::string value) { package_name_ = std::move(value); }
  const std::string& api_key() const { return api_key_; }
  void set_api_key(std::string value) { api_key_ = std::move(value); }
  const std::string& app_id() const { return app_id_; }
  void set_app_id(std::string value) { app_id_ = std::move(value); }
  const std::string& client_id() const { return client_id_; }
  void set_client_id(std::string value) { client_id_ = std::move(value); }
  const std::string& database_url() const { return database_url_; }
  void set_database_url(std::string value) { database_url_ = std::move(value); }
  const std::string& tracking_id() const { return tracking_id_; }
  void set_tracking_id(std::string value) { tracking_id_ = std::move(value); }
  const std::string& messaging_sender_id() const {
    return messaging_sender_id_;
  }
  void set_messaging_sender_id(std::string value) {
    messaging_sender_id_ = std::move(value);
  }
  const std::string& storage_bucket() const { return storage_bucket_; }
  void set_storage_bucket(std::string value) {
    storage_bucket_ = std::move(value);
  }
  const std::string& project_id() const { return project_id_; }
  void set_project_id(std::string value) { project_id_ = std::move(value); }

  bool operator==(const AppOptions& other) const = default;

  // Fills the required members that are empty from the configuration files
  // (nothing else is taken from them). True when all three are then set;
  // otherwise logs why and returns false.
  bool PopulateRequiredWithDefaults();

  // Reads configuration text (up to its first zero byte) into `options`:
  // only the members the text provides are written. False, with the reason
  // logged, when the text cannot be used; members written before the
  // failure stay written.
  static bool LoadFromJsonConfig(const char* config, AppOptions* options);
  // The same into a fresh record, which is returned only on success.
  static std::optional<AppOptions> LoadFromJsonConfig(const char* config);

  // Reads the configuration file at the UTF-8 `path` into `options`. False
  // when the file cannot be read, is longer than kMaxConfigFileSize bytes,
  // or its text cannot be used. Logs only what LoadFromJsonConfig logs.
  static bool LoadFromJsonFile(const std::string& path, AppOptions* options);

  // The text of the file at `path` under the same size limit; false when
  // it cannot be read. Other sections of the configuration files (the
  // desktop sign-in clients) are read through it.
  static bool ReadConfigFile(const std::string& path, std::string* text);
  // The configuration files' paths, in the order they are tried (empty
  // when the prefix is).
  static std::vector<std::string> ConfigFilePaths();

  // Tries the configuration files in order and takes the first one that
  // loads. `options` is written only from that file, never from one that
  // failed part-way; false, and `options` unchanged, when none loads.
  static bool LoadDefault(AppOptions* options);
  // The same into a fresh record.
  static std::optional<AppOptions> LoadDefault();

  // The configuration files are looked for at this prefix followed by
  // their names. Process-wide; by default the folder of the running
  // executable, never the current directory, so that the folder a launch
  // starts in cannot redirect the app to another project. An empty prefix
  // finds no file.
  static void SetConfigFilePrefix(std::string prefix);
  static std::string ConfigFilePrefix();

  // Longer files are not read: the limit bounds the memory a configuration
  // file can take.
  static constexpr long kMaxConfigFileSize = 512000;

 private:
  std::string package_name_;
  std::string api_key_;
  std::string app_id_;
  std::string client_id_;
  std::string database_url_;
  std::string tracking_id_;
  std::string messaging_sender_id_;
  std::string storage_bucket_;
  std::string project_id_;
};

}  // namespace firebase

#endif  // FIREBASE_APP_APP_OPTIONS_H_
