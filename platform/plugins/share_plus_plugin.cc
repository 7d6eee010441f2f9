// A stand-in of the share_plus_plugin library: it registers and does nothing
// else.
#include "platform/plugins/share_plus_plugin.h"

#include "platform/plugins/stand_in.h"

void SharePlusWindowsPluginCApiRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar) {
  plugin_stand_in::Register(registrar, "SharePlusWindowsPluginCApi");
}
