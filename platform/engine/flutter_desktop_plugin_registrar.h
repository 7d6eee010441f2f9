#ifndef PLATFORM_ENGINE_FLUTTER_DESKTOP_PLUGIN_REGISTRAR_H_
#define PLATFORM_ENGINE_FLUTTER_DESKTOP_PLUGIN_REGISTRAR_H_

// The engine's plugin registrar as the client wrapper sees it. The engine
// hands one registrar to every plugin's registration function; the wrapper
// builds its PluginRegistrar on it and learns through the destruction
// handler when the engine goes away.
//
// Thread-safety: call on the platform thread.

#include "platform/engine/flutter_desktop_messenger.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FlutterDesktopPluginRegistrar* FlutterDesktopPluginRegistrarRef;

typedef void (*FlutterDesktopOnPluginRegistrarDestroyed)(
    FlutterDesktopPluginRegistrarRef registrar);

// The engine's messenger; the registrar holds a reference to it.
FlutterDesktopMessengerRef FlutterDesktopPluginRegistrarGetMessenger(
    FlutterDesktopPluginRegistrarRef registrar);

// Called once, with the registrar, when the engine destroys it. One handler
// per registrar; a later call replaces the earlier handler.
void FlutterDesktopPluginRegistrarSetDestructionHandler(
    FlutterDesktopPluginRegistrarRef registrar,
    FlutterDesktopOnPluginRegistrarDestroyed callback);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // PLATFORM_ENGINE_FLUTTER_DESKTOP_PLUGIN_REGISTRAR_H_
