#include "bridges/auth/firebase_auth_plugin_c_api.h"

// The plugin's channels arrive with its records and host interfaces; until
// then registering binds nothing, so that the host can already name it in
// its registration table.
void FirebaseAuthPluginCApiRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef /*registrar*/) {}
