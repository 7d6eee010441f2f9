// A stand-in of the vclibs_plugin library: it registers and does nothing else.
#include "platform/plugins/vclibs_plugin.h"

#include "platform/plugins/stand_in.h"

void VclibsPluginCApiRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar) {
  plugin_stand_in::Register(registrar, "VclibsPluginCApi");
}
