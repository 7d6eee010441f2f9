#ifndef PLATFORM_FLUTTER_PLUGIN_REGISTRAR_WINDOWS_H_
#define PLATFORM_FLUTTER_PLUGIN_REGISTRAR_WINDOWS_H_

#include "platform/flutter/plugin_registrar.h"

namespace flutter {

// The registrar the desktop plugins ask for. Access to the view and to
// top-level window messages belongs here and comes with the view host.
class PluginRegistrarWindows : public PluginRegistrar {
 public:
  explicit PluginRegistrarWindows(
      FlutterDesktopPluginRegistrarRef core_registrar)
      : PluginRegistrar(core_registrar) {}
};

}  // namespace flutter

#endif  // PLATFORM_FLUTTER_PLUGIN_REGISTRAR_WINDOWS_H_
