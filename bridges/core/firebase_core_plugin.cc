/*
 * The plugin translates app options between the request records and AppOptions, and answers the
 * core and app host APIs from the app registry at call time. Registration binds both APIs to one
 * plugin object before the registrar takes ownership of it. The destructor unbinds them from the
 * same messenger. The app API calls only acknowledge: they report success and change nothing.
 */
#include "bridges/core/firebase_core_plugin.h"

#include <memory>
#include <utility>
#include <vector>

#include "bridges/pigeon/wire.h"
#include "firebase/app/library_registry.h"

namespace firebase_core_windows {

using firebase::App;
using firebase::AppOptions;

AppOptions AppOptionsFromPigeon(const PigeonFirebaseOptions& options) {
  AppOptions app_options;
  app_options.set_api_key(options.api_key());
  app_options.set_app_id(options.app_id());
  app_options.set_messaging_sender_id(options.messaging_sender_id());
  app_options.set_project_id(options.project_id());
  // Optional request fields are copied only when present; otherwise the AppOptions defaults stand.
  if (options.database_url()) {
    app_options.set_database_url(*options.database_url());
  }
  if (options.storage_bucket()) {
    app_options.set_storage_bucket(*options.storage_bucket());
  }
  if (options.tracking_id()) {
    app_options.set_tracking_id(*options.tracking_id());
  }
  return app_options;
}

// An empty URL or bucket is treated as absent. A request without them therefore returns nullopt
// for them, not "".
PigeonFirebaseOptions PigeonFromAppOptions(const AppOptions& options) {
  PigeonFirebaseOptions pigeon(options.api_key(), options.app_id(),
                               options.messaging_sender_id(),
                               options.project_id());
  if (!options.database_url().empty()) {
    pigeon.set_database_url(options.database_url());
  }
  if (!options.storage_bucket().empty()) {
    pigeon.set_storage_bucket(options.storage_bucket());
  }
  return pigeon;
}

PigeonInitializeResponse ResponseFromApp(const App& app) {
  // The third field is always an empty map.
  return PigeonInitializeResponse(
      app.name(), PigeonFromAppOptions(app.options()), flutter::EncodableMap());
}

void FirebaseCorePlugin::RegisterWithRegistrar(
    flutter::PluginRegistrarWindows* registrar) {
  auto plugin = std::make_unique<FirebaseCorePlugin>(registrar->messenger());
  // plugin.get() must be taken before the move below, which passes ownership to the registrar.
  FirebaseCoreHostApi::InstallHandlers(registrar->messenger(), plugin.get());
  FirebaseAppHostApi::InstallHandlers(registrar->messenger(), plugin.get());
  registrar->AddPlugin(std::move(plugin));
  firebase::RegisterLibrary(kLibraryName, kLibraryVersion, nullptr);
}

FirebaseCorePlugin::FirebaseCorePlugin(flutter::BinaryMessenger* messenger)
    : messenger_(messenger) {}

FirebaseCorePlugin::~FirebaseCorePlugin() {
  // The handlers point at this object: none may outlive it.
  FirebaseCoreHostApi::InstallHandlers(messenger_, nullptr);
  FirebaseAppHostApi::InstallHandlers(messenger_, nullptr);
}

void FirebaseCorePlugin::InitializeApp(
    const std::string& app_name,
    const PigeonFirebaseOptions& initialize_app_request,
    std::function<void(ErrorOr<PigeonInitializeResponse>)> result) {
  // An existing app of that name is answered as it is; the request's
  // options are then dropped (the registry logs that).
  App* app =
      App::Create(AppOptionsFromPigeon(initialize_app_request), app_name);
  // A null app from Create is reported as missing required options rather than as a generic
  // failure.
  if (app == nullptr) {
    result(FlutterError(
        kMissingOptionsCode,
        "App ID, API key, and Project ID must be specified in App options: "
        "the request left some of them empty and no configuration file "
        "supplied them."));
    return;
  }
  result(ResponseFromApp(*app));
}

void FirebaseCorePlugin::InitializeCore(
    std::function<void(ErrorOr<flutter::EncodableList>)> result) {
  flutter::EncodableList apps;
  // Each registered app contributes one description in its wire form, so the answer is an empty
  // list when no app exists.
  for (const App* app : App::GetApps()) {
    apps.push_back(pigeon::ToWire(ResponseFromApp(*app)));
  }
  result(std::move(apps));
}

void FirebaseCorePlugin::OptionsFromResource(
    std::function<void(ErrorOr<PigeonFirebaseOptions>)> result) {
  std::optional<AppOptions> options = AppOptions::LoadDefault();
  // An empty optional from LoadDefault means no file could be read, and it is answered with
  // kNoConfigFileCode.
  if (!options) {
    result(FlutterError(
        kNoConfigFileCode,
        "No configuration file was found: neither "
        "google-services-desktop.json nor google-services.json could be "
        "read from the executable's folder."));
    return;
  }
  result(PigeonFromAppOptions(*options));
}

void FirebaseCorePlugin::SetAutomaticDataCollectionEnabled(
    const std::string&, bool,
    std::function<void(std::optional<FlutterError>)> result) {
  // Arguments are ignored and success is reported.
  result(std::nullopt);
}

void FirebaseCorePlugin::SetAutomaticResourceManagementEnabled(
    const std::string&, bool,
    std::function<void(std::optional<FlutterError>)> result) {
  result(std::nullopt);
}

void FirebaseCorePlugin::Delete(
    const std::string&,
    std::function<void(std::optional<FlutterError>)> result) {
  // The app is not removed; the call only answers success.
  result(std::nullopt);
}

}  // namespace firebase_core_windows
