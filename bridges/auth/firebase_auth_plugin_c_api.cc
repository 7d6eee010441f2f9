/*
 * Exported C entry point that finds the Windows registrar wrapper for the engine's raw registrar
 * handle and passes it to the plugin's registration.
 */
#include "bridges/auth/firebase_auth_plugin_c_api.h"

#include "bridges/auth/firebase_auth_plugin.h"
#include "platform/flutter/plugin_registrar_windows.h"

void FirebaseAuthPluginCApiRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar) {
  firebase_auth_windows::FirebaseAuthPlugin::RegisterWithRegistrar(
      flutter::PluginRegistrarManager::GetInstance()
          ->GetRegistrar<flutter::PluginRegistrarWindows>(registrar));
}
