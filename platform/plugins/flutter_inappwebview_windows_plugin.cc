// A stand-in of the flutter_inappwebview_windows_plugin library: it registers
// and does nothing else.
#include "platform/plugins/flutter_inappwebview_windows_plugin.h"

#include "platform/plugins/stand_in.h"

void FlutterInappwebviewWindowsPluginCApiRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar) {
  plugin_stand_in::Register(registrar, "FlutterInappwebviewWindowsPluginCApi");
}
