// A stand-in of the tray_manager_plugin library: it registers and does nothing
// else.
#include "platform/plugins/tray_manager_plugin.h"

#include "platform/plugins/stand_in.h"

void TrayManagerPluginRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar) {
  plugin_stand_in::Register(registrar, "TrayManagerPlugin");
}
