/*
 * Exposes a C entry point that finds the Windows plugin registrar for the engine's registrar
 * handle and passes it to the core plugin's registration.
 */
#include "bridges/core/firebase_core_plugin_c_api.h"

#include "bridges/core/firebase_core_plugin.h"
#include "platform/flutter/plugin_registrar_windows.h"

void FirebaseCorePluginCApiRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar) {
  firebase_core_windows::FirebaseCorePlugin::RegisterWithRegistrar(
      flutter::PluginRegistrarManager::GetInstance()
          ->GetRegistrar<flutter::PluginRegistrarWindows>(registrar));
}
