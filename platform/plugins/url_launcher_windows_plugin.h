#ifndef PLATFORM_PLUGINS_URL_LAUNCHER_WINDOWS_PLUGIN_H_
#define PLATFORM_PLUGINS_URL_LAUNCHER_WINDOWS_PLUGIN_H_

#include "platform/engine/flutter_desktop_plugin_registrar.h"
#include "platform/plugins/plugin_export.h"

#ifdef __cplusplus
extern "C" {
#endif

// Registers the plugin with the engine's `registrar`.
FLUTTER_PLUGIN_EXPORT void UrlLauncherWindowsRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // PLATFORM_PLUGINS_URL_LAUNCHER_WINDOWS_PLUGIN_H_
