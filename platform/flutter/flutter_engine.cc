/*
 * Wraps the desktop engine handle. The constructor builds creation properties from a DartProject
 * and, when creation succeeds, a messenger over the engine's messenger. Run starts the engine at
 * most once, and ShutDown drops the messenger, destroying the handle only while owns_engine_
 * holds. RelinquishEngine lets FlutterViewController take the handle over. SetNextFrameCallback
 * stores a one-shot callback that the static OnNextFrame runs through the `this` pointer given as
 * user data.
 */
#include "platform/flutter/flutter_engine.h"

#include <iostream>
#include <utility>
#include <vector>

#include "platform/flutter/binary_messenger_impl.h"

namespace flutter {

namespace {

// Copies the path's UTF-8 code units byte for byte into a std::string, since the engine properties
// take char strings.
std::string Utf8(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

FlutterEngine::FlutterEngine(const DartProject& project)
    : entry_point_(project.dart_entrypoint()) {
  // These locals back the c_str pointers in properties, so they must live until
  // FlutterDesktopEngineCreate returns; entry_point_ is a member because Run() passes it again
  // later.
  std::string assets = Utf8(project.assets_path());
  std::string icu = Utf8(project.icu_data_path());
  std::string aot = Utf8(project.aot_library_path());
  std::vector<const char*> argv;
  for (const std::string& argument : project.dart_entrypoint_arguments()) {
    argv.push_back(argument.c_str());
  }
  FlutterDesktopEngineProperties properties{};
  properties.assets_path = assets.c_str();
  properties.icu_data_path = icu.c_str();
  properties.aot_library_path = aot.c_str();
  properties.dart_entrypoint = entry_point_.c_str();
  properties.dart_entrypoint_argc = static_cast<int>(argv.size());
  // An empty argument list is passed as a null array with a count of zero.
  properties.dart_entrypoint_argv = argv.empty() ? nullptr : argv.data();
  engine_ = FlutterDesktopEngineCreate(&properties);
  // When creation fails, messenger_ stays null, so messenger() answers null and valid() is false.
  if (engine_ != nullptr) {
    messenger_ = std::make_unique<BinaryMessengerImpl>(
        FlutterDesktopEngineGetMessenger(engine_));
  }
}

FlutterEngine::~FlutterEngine() { ShutDown(); }

bool FlutterEngine::Run() { return Run(entry_point_.c_str()); }

bool FlutterEngine::Run(const char* entry_point) {
  if (engine_ == nullptr) return false;
  if (has_been_run_) {
    std::cerr << "Cannot run an engine more than once." << std::endl;
    return false;
  }
  // Stores the run's result, so a run that fails leaves has_been_run_ false and may be tried
  // again.
  has_been_run_ = FlutterDesktopEngineRun(engine_, entry_point);
  return has_been_run_;
}

void FlutterEngine::ShutDown() {
  // The messenger is dropped before the engine is destroyed; a second call finds engine_ null and
  // only resets an empty messenger.
  messenger_.reset();
  // Without ownership the handle belongs to the view controller, and only the pointer is dropped.
  if (engine_ != nullptr && owns_engine_) FlutterDesktopEngineDestroy(engine_);
  engine_ = nullptr;
}

void FlutterEngine::ReloadSystemFonts() {
  if (engine_ != nullptr) FlutterDesktopEngineReloadSystemFonts(engine_);
}

FlutterDesktopPluginRegistrarRef FlutterEngine::GetRegistrarForPlugin(
    const std::string& plugin_name) {
  if (engine_ == nullptr || !has_been_run_) {
    std::cerr << "Cannot get plugin registrar on an engine that isn't "
                 "running; call Run first."
              << std::endl;
    return nullptr;
  }
  return FlutterDesktopEngineGetPluginRegistrar(engine_, plugin_name.c_str());
}

void FlutterEngine::SetNextFrameCallback(std::function<void()> callback) {
  if (engine_ == nullptr) return;
  // A later call replaces a callback that has not yet run.
  next_frame_callback_ = std::move(callback);
  // Passes this as user data, so the object must outlive the next frame.
  FlutterDesktopEngineSetNextFrameCallback(engine_, &OnNextFrame, this);
}

void FlutterEngine::OnNextFrame(void* user_data) {
  auto* self = static_cast<FlutterEngine*>(user_data);
  // The callback is moved out and the member cleared before it runs, so a callback that calls
  // SetNextFrameCallback again keeps its new callback.
  std::function<void()> callback = std::move(self->next_frame_callback_);
  self->next_frame_callback_ = nullptr;
  if (callback) callback();
}

FlutterDesktopEngineRef FlutterEngine::RelinquishEngine() {
  // ShutDown will no longer destroy the handle; engine_ stays set, so this object keeps sending
  // through it.
  owns_engine_ = false;
  // The view controller runs it when it takes it over.
  has_been_run_ = true;
  return engine_;
}

}  // namespace flutter
