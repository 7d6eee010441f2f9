#ifndef PLATFORM_ENGINE_ENGINE_H_
#define PLATFORM_ENGINE_ENGINE_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine_front.h"
#include "platform/engine/flutter_desktop_engine.h"
#include "platform/engine/interface_library.h"
#include "platform/engine/interface_runner.h"
#include "platform/engine/messenger.h"
#include "platform/engine/registrar.h"

namespace flutter_engine {

struct EngineProject {
  std::string assets_path;
  std::string icu_data_path;
  std::string aot_library_path;
  std::string entrypoint;
  std::vector<std::string> arguments;
};

// The engine: runs the interface program of a project on its UI thread,
// routes platform messages between it and the plugins (delivered on the
// platform thread), hands out one plugin registrar per name, and owns the
// view while a view controller exists.
//
// Shutting down (the destructor): the messenger first (no message reaches
// a plugin afterwards; late answers and sends are dropped), then the UI
// thread (the interface program returns), then the registrars (whose
// destruction handlers release the plugins), then the view and the library.
//
// Thread-safety: platform thread only; the messenger's own rules apply to
// messages.
class Engine {
 public:
  // Null when the project is incomplete; the reason goes to standard error.
  static std::unique_ptr<Engine> Create(const EngineProject& project);
  ~Engine();

  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine* FromRef(FlutterDesktopEngineRef ref) {
    return reinterpret_cast<Engine*>(ref);
  }
  FlutterDesktopEngineRef ref() {
    return reinterpret_cast<FlutterDesktopEngineRef>(this);
  }

  // Loads the interface library and starts the UI thread. False when the
  // library cannot be loaded.
  bool Run(const std::string& entrypoint);
  bool running() const { return library_ != nullptr; }

  Messenger* messenger() const { return messenger_; }
  Registrar* GetRegistrar(const std::string& plugin_name);

  void SetNextFrameCallback(VoidCallback callback, void* user_data);
  void ReloadSystemFonts() { ++font_reloads_; }

  // The view: created by the view controller, destroyed with the engine.
  HWND CreateView(int width, int height);
  HWND view() const { return view_; }
  void ForceRedraw() { ProduceFrame(); }

  bool HandleTopLevelWindowProc(HWND window, UINT message, WPARAM wparam,
                                LPARAM lparam, LRESULT* result);
  // One delegate per (delegate, user data) pair: adding a pair again moves
  // it last. Plugins add theirs through their own registrars, which all
  // pass the wrapper's one callback with different user data.
  void AddWindowProcDelegate(FlutterDesktopWindowProcCallback delegate,
                             void* user_data, Registrar* through = nullptr);
  // Removes `delegate` as added through `through`, whatever its user data
  // (the C API names no user data here); null: as added through any.
  void RemoveWindowProcDelegate(FlutterDesktopWindowProcCallback delegate,
                                Registrar* through = nullptr);

 private:
  explicit Engine(EngineProject project);

  // Presents new text and calls the next-frame callback.
  void ProduceFrame();
  void AddText(std::string line);

  EngineProject project_;
  std::unique_ptr<EngineFront> front_;
  Messenger* messenger_;
  std::map<std::string, std::unique_ptr<Registrar>> registrars_;
  std::unique_ptr<InterfaceLibrary> library_;
  std::unique_ptr<InterfaceRunner> runner_;

  HWND view_ = nullptr;
  std::vector<std::string> text_;
  std::vector<std::string> text_added_;

  VoidCallback next_frame_callback_ = nullptr;
  void* next_frame_user_data_ = nullptr;
  int font_reloads_ = 0;

  struct Delegate {
    FlutterDesktopWindowProcCallback callback;
    void* user_data;
    Registrar* through;
  };
  std::vector<Delegate> delegates_;

  // Tasks posted to the platform thread reach the engine through this, and
  // find it gone once it is destroyed (both happen on that thread).
  std::shared_ptr<Engine*> self_;
};

}  // namespace flutter_engine

#endif  // PLATFORM_ENGINE_ENGINE_H_
