// A stand-in of the sqlite3_flutter_libs_plugin library: it registers and does
// nothing else.
#include "platform/plugins/sqlite3_flutter_libs_plugin.h"

#include "platform/plugins/stand_in.h"

void Sqlite3FlutterLibsPluginRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar) {
  plugin_stand_in::Register(registrar, "Sqlite3FlutterLibsPlugin");
}
