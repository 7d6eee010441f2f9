#ifndef PLATFORM_PLUGINS_PROTOCOL_HANDLER_WINDOWS_PLUGIN_H_
#define PLATFORM_PLUGINS_PROTOCOL_HANDLER_WINDOWS_PLUGIN_H_

#include "platform/engine/flutter_desktop_plugin_registrar.h"
#include "platform/engine/native_window.h"
#include "platform/plugins/plugin_export.h"

#ifdef __cplusplus
extern "C" {
#endif

// Registers the plugin with the engine's `registrar`.
FLUTTER_PLUGIN_EXPORT void
ProtocolHandlerWindowsPluginCApiRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar);

// Hands this process's launch (its arguments) to the running instance's
// top-level `window`, whose protocol-handler plugin forwards it to the
// interface code on the channel "protocol_handler".
FLUTTER_PLUGIN_EXPORT void DispatchToProtocolHandler(HWND window);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // PLATFORM_PLUGINS_PROTOCOL_HANDLER_WINDOWS_PLUGIN_H_
