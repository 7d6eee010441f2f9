#ifndef BRIDGES_CORE_FIREBASE_CORE_PLUGIN_H_
#define BRIDGES_CORE_FIREBASE_CORE_PLUGIN_H_

#include <functional>
#include <optional>
#include <string>

#include "bridges/core/host_api.h"
#include "bridges/core/records.h"
#include "firebase/app/app.h"
#include "firebase/app/app_options.h"
#include "platform/flutter/binary_messenger.h"
#include "platform/flutter/plugin_registrar.h"
#include "platform/flutter/plugin_registrar_windows.h"

namespace firebase_core_windows {

// The library name and version the plugin records in the library registry.
inline constexpr char kLibraryName[] = "flutter-fire-core";
inline constexpr char kLibraryVersion[] = "3.12.1";

// The core plugin: creates apps in the app registry when the interface code
// asks, and describes the apps that exist. It keeps no state of its own;
// every answer comes from the registry at the time of the call.
//
// Thread-safety: its operations run on the platform thread, as the
// messenger delivers requests; each answers before it returns.
class FirebaseCorePlugin : public flutter::Plugin,
                           public FirebaseCoreHostApi,
                           public FirebaseAppHostApi {
 public:
  // The error code of initializeApp when no app can be made, and of
  // optionsFromResource when no configuration file can be read.
  static constexpr char kMissingOptionsCode[] = "missing-required-options";
  static constexpr char kNoConfigFileCode[] = "no-config-file";

  // Makes the plugin, binds its channels on the registrar's messenger,
  // hands it to the registrar and records the library.
  static void RegisterWithRegistrar(flutter::PluginRegistrarWindows* registrar);

  // Binds nothing: RegisterWithRegistrar does, on `messenger`, from which
  // the destructor unbinds the plugin again.
  explicit FirebaseCorePlugin(flutter::BinaryMessenger* messenger);
  ~FirebaseCorePlugin() override;

  FirebaseCorePlugin(const FirebaseCorePlugin&) = delete;
  FirebaseCorePlugin& operator=(const FirebaseCorePlugin&) = delete;

  // FirebaseCoreHostApi.
  void InitializeApp(
      const std::string& app_name,
      const PigeonFirebaseOptions& initialize_app_request,
      std::function<void(ErrorOr<PigeonInitializeResponse>)> result) override;
  void InitializeCore(
      std::function<void(ErrorOr<flutter::EncodableList>)> result) override;
  void OptionsFromResource(
      std::function<void(ErrorOr<PigeonFirebaseOptions>)> result) override;

  // FirebaseAppHostApi: accepted and answered, but apps keep no such
  // settings and are never deleted while the program runs.
  void SetAutomaticDataCollectionEnabled(
      const std::string& app_name, bool enabled,
      std::function<void(std::optional<FlutterError>)> result) override;
  void SetAutomaticResourceManagementEnabled(
      const std::string& app_name, bool enabled,
      std::function<void(std::optional<FlutterError>)> result) override;
  void Delete(const std::string& app_name,
              std::function<void(std::optional<FlutterError>)> result) override;

 private:
  flutter::BinaryMessenger* const messenger_;
};

// The options of an app made from a request: the four strings as sent, the
// database URL, storage bucket and tracking id when present.
firebase::AppOptions AppOptionsFromPigeon(const PigeonFirebaseOptions& options);
// Options as sent to the interface code: the four strings, the database URL
// and storage bucket when not empty; the tracking id is never sent.
PigeonFirebaseOptions PigeonFromAppOptions(const firebase::AppOptions& options);
// The description of `app`.
PigeonInitializeResponse ResponseFromApp(const firebase::App& app);

}  // namespace firebase_core_windows

#endif  // BRIDGES_CORE_FIREBASE_CORE_PLUGIN_H_
