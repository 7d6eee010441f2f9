#ifndef BRIDGES_AUTH_FIREBASE_AUTH_PLUGIN_C_API_H_
#define BRIDGES_AUTH_FIREBASE_AUTH_PLUGIN_C_API_H_

#include "platform/engine/flutter_desktop_plugin_registrar.h"

#if defined(_WIN32)
#define FIREBASE_AUTH_PLUGIN_EXPORT __declspec(dllexport)
#else
#define FIREBASE_AUTH_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Registers the authentication plugin with the engine's `registrar`: binds its
// channels and records "flutter-fire-auth" in the library registry. Call
// once per engine, on the platform thread.
FIREBASE_AUTH_PLUGIN_EXPORT void FirebaseAuthPluginCApiRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // BRIDGES_AUTH_FIREBASE_AUTH_PLUGIN_C_API_H_
