// A stand-in of the screen_retriever_plugin library: it registers and does
// nothing else.
#include "platform/plugins/screen_retriever_plugin.h"

#include "platform/plugins/stand_in.h"

void ScreenRetrieverPluginRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar) {
  plugin_stand_in::Register(registrar, "ScreenRetrieverPlugin");
}
