// A stand-in of the dynamic_color_plugin library: it registers and does nothing
// else.
#include "platform/plugins/dynamic_color_plugin.h"

#include "platform/plugins/stand_in.h"

void DynamicColorPluginCApiRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar) {
  plugin_stand_in::Register(registrar, "DynamicColorPluginCApi");
}
