#ifndef PLATFORM_FLUTTER_PLUGIN_REGISTRAR_WINDOWS_H_
#define PLATFORM_FLUTTER_PLUGIN_REGISTRAR_WINDOWS_H_

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/engine/flutter_desktop_engine.h"
#include "platform/flutter/flutter_view.h"
#include "platform/flutter/plugin_registrar.h"

namespace flutter {

// Sees a top-level window message before the window does; an answer means
// the message was handled.
using WindowProcDelegate = std::function<std::optional<LRESULT>(
    HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)>;

// The registrar the desktop plugins ask for: the messenger and plugin home
// of PluginRegistrar, plus the view and the top-level window's messages.
//
// Thread-safety: platform thread only.
class PluginRegistrarWindows : public PluginRegistrar {
 public:
  explicit PluginRegistrarWindows(
      FlutterDesktopPluginRegistrarRef core_registrar)
      : PluginRegistrar(core_registrar) {
    FlutterDesktopViewRef view =
        FlutterDesktopPluginRegistrarGetView(core_registrar);
    if (view != nullptr) view_ = std::make_unique<FlutterView>(view);
  }

  ~PluginRegistrarWindows() override {
    // Plugins may still unregister their delegates while they go.
    ClearPlugins();
    if (!delegates_.empty()) {
      FlutterDesktopPluginRegistrarUnregisterTopLevelWindowProcDelegate(
          registrar(), &PluginRegistrarWindows::OnTopLevelWindowProc);
    }
  }

  // Null when the engine has no view (yet).
  FlutterView* GetView() { return view_.get(); }

  // Returns an id for UnregisterTopLevelWindowProcDelegate.
  int RegisterTopLevelWindowProcDelegate(WindowProcDelegate delegate) {
    if (delegates_.empty()) {
      FlutterDesktopPluginRegistrarRegisterTopLevelWindowProcDelegate(
          registrar(), &PluginRegistrarWindows::OnTopLevelWindowProc, this);
    }
    int id = next_delegate_id_++;
    delegates_.emplace(id, std::move(delegate));
    return id;
  }

  void UnregisterTopLevelWindowProcDelegate(int id) {
    delegates_.erase(id);
    if (delegates_.empty()) {
      FlutterDesktopPluginRegistrarUnregisterTopLevelWindowProcDelegate(
          registrar(), &PluginRegistrarWindows::OnTopLevelWindowProc);
    }
  }

 private:
  static bool OnTopLevelWindowProc(HWND hwnd, UINT message, WPARAM wparam,
                                   LPARAM lparam, void* user_data,
                                   LRESULT* result) {
    auto* self = static_cast<PluginRegistrarWindows*>(user_data);
    // Copied: a delegate may unregister itself while it runs.
    std::map<int, WindowProcDelegate> delegates = self->delegates_;
    for (auto& [id, delegate] : delegates) {
      std::optional<LRESULT> answer = delegate(hwnd, message, wparam, lparam);
      if (answer) {
        *result = *answer;
        return true;
      }
    }
    return false;
  }

  std::unique_ptr<FlutterView> view_;
  std::map<int, WindowProcDelegate> delegates_;
  int next_delegate_id_ = 1;
};

}  // namespace flutter

#endif  // PLATFORM_FLUTTER_PLUGIN_REGISTRAR_WINDOWS_H_
