// A stand-in of the url_launcher_windows_plugin library: it registers and does
// nothing else.
#include "platform/plugins/url_launcher_windows_plugin.h"

#include "platform/plugins/stand_in.h"

void UrlLauncherWindowsRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar) {
  plugin_stand_in::Register(registrar, "UrlLauncherWindows");
}
