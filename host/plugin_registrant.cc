/*
 * Connects every native plugin to the engine at start-up. RegisterPlugins asks the registry for a
 * registrar under a fixed name and passes it to that plugin's C entry point. There is one call per
 * plugin, in alphabetical order of those names.
 */
#include "host/plugin_registrant.h"

#include "bridges/auth/firebase_auth_plugin_c_api.h"
#include "bridges/core/firebase_core_plugin_c_api.h"
#include "platform/plugins/dynamic_color_plugin.h"
#include "platform/plugins/flutter_inappwebview_windows_plugin.h"
#include "platform/plugins/protocol_handler_windows_plugin.h"
#include "platform/plugins/screen_retriever_plugin.h"
#include "platform/plugins/sentry_flutter_plugin.h"
#include "platform/plugins/share_plus_plugin.h"
#include "platform/plugins/sqlite3_flutter_libs_plugin.h"
#include "platform/plugins/tray_manager_plugin.h"
#include "platform/plugins/url_launcher_windows_plugin.h"
#include "platform/plugins/vclibs_plugin.h"
#include "platform/plugins/window_manager_plugin.h"

// `registry` is dereferenced once per plugin, so it must not be null. Each name passed to
// GetRegistrarForPlugin is the key for that plugin's registrar, and it matches the prefix of the
// entry point that receives it.
void RegisterPlugins(flutter::PluginRegistry* registry) {
  DynamicColorPluginCApiRegisterWithRegistrar(
      registry->GetRegistrarForPlugin("DynamicColorPluginCApi"));
  FirebaseAuthPluginCApiRegisterWithRegistrar(
      registry->GetRegistrarForPlugin("FirebaseAuthPluginCApi"));
  FirebaseCorePluginCApiRegisterWithRegistrar(
      registry->GetRegistrarForPlugin("FirebaseCorePluginCApi"));
  FlutterInappwebviewWindowsPluginCApiRegisterWithRegistrar(
      registry->GetRegistrarForPlugin("FlutterInappwebviewWindowsPluginCApi"));
  // The top-level window calls this plugin's DispatchToProtocolHandler when it hands a second
  // launch to a running instance.
  ProtocolHandlerWindowsPluginCApiRegisterWithRegistrar(
      registry->GetRegistrarForPlugin("ProtocolHandlerWindowsPluginCApi"));
  ScreenRetrieverPluginRegisterWithRegistrar(
      registry->GetRegistrarForPlugin("ScreenRetrieverPlugin"));
  SentryFlutterPluginRegisterWithRegistrar(
      registry->GetRegistrarForPlugin("SentryFlutterPlugin"));
  SharePlusWindowsPluginCApiRegisterWithRegistrar(
      registry->GetRegistrarForPlugin("SharePlusWindowsPluginCApi"));
  Sqlite3FlutterLibsPluginRegisterWithRegistrar(
      registry->GetRegistrarForPlugin("Sqlite3FlutterLibsPlugin"));
  TrayManagerPluginRegisterWithRegistrar(
      registry->GetRegistrarForPlugin("TrayManagerPlugin"));
  // Neither this entry point nor its registrar name carries a Plugin or CApi suffix; both still
  // use the same UrlLauncherWindows name.
  UrlLauncherWindowsRegisterWithRegistrar(
      registry->GetRegistrarForPlugin("UrlLauncherWindows"));
  VclibsPluginCApiRegisterWithRegistrar(
      registry->GetRegistrarForPlugin("VclibsPluginCApi"));
  WindowManagerPluginRegisterWithRegistrar(
      registry->GetRegistrarForPlugin("WindowManagerPlugin"));
}
