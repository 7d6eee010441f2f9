/*
 * Every plugin registration goes through Register, which first logs the name through
 * RecordRegistration and then, given a non-null registrar, attaches an empty flutter::Plugin to
 * that registrar's Windows wrapper.
 */
#include "platform/plugins/stand_in.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace plugin_stand_in {

flutter::PluginRegistrarWindows* Register(
    FlutterDesktopPluginRegistrarRef registrar, const std::string& name) {
  RecordRegistration(name);
  // A null registrar is still logged, so the registration order is recorded even when no engine is
  // present.
  if (registrar == nullptr) return nullptr;
  auto* windows =
      flutter::PluginRegistrarManager::GetInstance()
          ->GetRegistrar<flutter::PluginRegistrarWindows>(registrar);
  windows->AddPlugin(std::make_unique<flutter::Plugin>());
  return windows;
}

void RecordRegistration(const std::string& name) {
  const char* path = std::getenv("MARROWSTANZA_PLUGIN_LOG");
  if (path == nullptr || path[0] == '\0') return;
  if (std::FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%s\n", name.c_str());
    std::fclose(file);
  }
}

}  // namespace plugin_stand_in
