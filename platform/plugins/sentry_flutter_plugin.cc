// A stand-in of the sentry_flutter_plugin library: it registers and does
// nothing else.
#include "platform/plugins/sentry_flutter_plugin.h"

#include "platform/plugins/stand_in.h"

void SentryFlutterPluginRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar) {
  plugin_stand_in::Register(registrar, "SentryFlutterPlugin");
}
