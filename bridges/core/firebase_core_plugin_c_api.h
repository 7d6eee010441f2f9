#ifndef BRIDGES_CORE_FIREBASE_CORE_PLUGIN_C_API_H_
#define BRIDGES_CORE_FIREBASE_CORE_PLUGIN_C_API_H_

#include "platform/engine/flutter_desktop_plugin_registrar.h"

#if defined(_WIN32)
#define FIREBASE_CORE_PLUGIN_EXPORT __declspec(dllexport)
#else
#define FIREBASE_CORE_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Registers the core plugin with the engine's `registrar`: binds its
// channels and records "flutter-fire-core" in the library registry. Call
// once per engine, on the platform thread.
FIREBASE_CORE_PLUGIN_EXPORT void FirebaseCorePluginCApiRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // BRIDGES_CORE_FIREBASE_CORE_PLUGIN_C_API_H_
