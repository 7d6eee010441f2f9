#ifndef PLATFORM_FLUTTER_PLUGIN_REGISTRAR_WINDOWS_H_
#define PLATFORM_FLUTTER_PLUGIN_REGISTRAR_WINDOWS_H_

#include "platform/flutter/plugin_registrar.h"

namespace flutter {

// The registrar the desktop plugins ask for. It adds nothing to
// PluginRegistrar yet; the view and window-message access belong to the
// engine and view host, which are not there yet.
class PluginRegistrarWindows : public PluginRegistrar {
 public:
  explicit PluginRegistrarWindows(
      FlutterDesktopPluginRegistrarRef core_registrar)
      : PluginRegistrar(core_registrar) {}
};

}  // namespace flutter

#endif  // PLATFORM_FLUTTER_PLUGIN_REGISTRAR_WINDOWS_H_
