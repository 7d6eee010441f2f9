#ifndef PLATFORM_PLUGINS_STAND_IN_H_
#define PLATFORM_PLUGINS_STAND_IN_H_

#include <string>

#include "platform/engine/flutter_desktop_plugin_registrar.h"
#include "platform/flutter/plugin_registrar_windows.h"

namespace plugin_stand_in {

// Registers a stand-in that does nothing but exist: a plugin object owned
// by the registrar, and a record of the registration (RecordRegistration).
// Returns the registrar's wrapper, for stand-ins that bind channels.
flutter::PluginRegistrarWindows* Register(
    FlutterDesktopPluginRegistrarRef registrar, const std::string& name);

// When MARROWSTANZA_PLUGIN_LOG names a file, appends `name` and a line
// break to it, so that a test can see which plugins registered in which
// order. Nothing otherwise.
void RecordRegistration(const std::string& name);

}  // namespace plugin_stand_in

#endif  // PLATFORM_PLUGINS_STAND_IN_H_
