#ifndef PLATFORM_FLUTTER_FLUTTER_ENGINE_H_
#define PLATFORM_FLUTTER_FLUTTER_ENGINE_H_

#include <functional>
#include <memory>
#include <string>

#include "platform/engine/flutter_desktop_engine.h"
#include "platform/flutter/binary_messenger.h"
#include "platform/flutter/dart_project.h"
#include "platform/flutter/plugin_registry.h"

namespace flutter {

// An engine running a project. Owns the engine until a view controller
// takes it over (RelinquishEngine).
//
// Thread-safety: platform thread only.
class FlutterEngine : public PluginRegistry {
 public:
  // Check valid(): the engine is null when the project is incomplete.
  explicit FlutterEngine(const DartProject& project);
  ~FlutterEngine() override;

  FlutterEngine(const FlutterEngine&) = delete;
  FlutterEngine& operator=(const FlutterEngine&) = delete;

  bool valid() const { return engine_ != nullptr; }

  // Runs the project's entry point (or `entry_point`).
  bool Run();
  bool Run(const char* entry_point);

  // Stops the engine if this object still owns it.
  void ShutDown();

  void ReloadSystemFonts();

  // Prints "Cannot get plugin registrar on an engine that isn't running;
  // call Run first." and answers null when not running.
  FlutterDesktopPluginRegistrarRef GetRegistrarForPlugin(
      const std::string& plugin_name) override;

  BinaryMessenger* messenger() { return messenger_.get(); }

  // `callback` runs once, after the next frame.
  void SetNextFrameCallback(std::function<void()> callback);

 private:
  friend class FlutterViewController;

  // Hands the engine to a view controller; this object keeps using it.
  FlutterDesktopEngineRef RelinquishEngine();

  static void OnNextFrame(void* user_data);

  FlutterDesktopEngineRef engine_ = nullptr;
  bool owns_engine_ = true;
  bool has_been_run_ = false;
  std::string entry_point_;
  std::unique_ptr<BinaryMessenger> messenger_;
  std::function<void()> next_frame_callback_;
};

}  // namespace flutter

#endif  // PLATFORM_FLUTTER_FLUTTER_ENGINE_H_
