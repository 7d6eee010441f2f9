#ifndef PLATFORM_FLUTTER_PLUGIN_REGISTRY_H_
#define PLATFORM_FLUTTER_PLUGIN_REGISTRY_H_

#include <string>

#include "platform/engine/flutter_desktop_plugin_registrar.h"

namespace flutter {

// Hands out the engine's registrar for a plugin name.
class PluginRegistry {
 public:
  virtual ~PluginRegistry() = default;

  // Null when the engine is not running.
  virtual FlutterDesktopPluginRegistrarRef GetRegistrarForPlugin(
      const std::string& plugin_name) = 0;
};

}  // namespace flutter

#endif  // PLATFORM_FLUTTER_PLUGIN_REGISTRY_H_
