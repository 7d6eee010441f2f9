#include "platform/flutter/plugin_registrar.h"

#include <utility>

#include "platform/flutter/binary_messenger_impl.h"

namespace flutter {

PluginRegistrar::PluginRegistrar(FlutterDesktopPluginRegistrarRef registrar)
    : registrar_(registrar),
      messenger_(std::make_unique<BinaryMessengerImpl>(
          FlutterDesktopPluginRegistrarGetMessenger(registrar))) {}

PluginRegistrar::~PluginRegistrar() { ClearPlugins(); }

void PluginRegistrar::AddPlugin(std::unique_ptr<Plugin> plugin) {
  if (plugin) plugins_.push_back(std::move(plugin));
}

void PluginRegistrar::ClearPlugins() {
  // Plugins go last-added first, like members of one object; a plugin's
  // destructor may unbind its channels through messenger().
  while (!plugins_.empty()) {
    std::unique_ptr<Plugin> plugin = std::move(plugins_.back());
    plugins_.pop_back();
  }
}

PluginRegistrarManager* PluginRegistrarManager::GetInstance() {
  // Never destroyed: the engine may destroy registrars while statics are
  // torn down.
  static auto* instance = new PluginRegistrarManager();
  return instance;
}

void PluginRegistrarManager::Reset() {
  std::map<FlutterDesktopPluginRegistrarRef, std::unique_ptr<PluginRegistrar>>
      registrars;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    registrars.swap(registrars_);
  }
  // Plugins are destroyed here, outside the lock.
}

void PluginRegistrarManager::OnRegistrarDestroyed(
    FlutterDesktopPluginRegistrarRef registrar) {
  PluginRegistrarManager* manager = GetInstance();
  std::unique_ptr<PluginRegistrar> wrapper;
  {
    std::lock_guard<std::mutex> lock(manager->mutex_);
    auto it = manager->registrars_.find(registrar);
    if (it == manager->registrars_.end()) return;
    wrapper = std::move(it->second);
    manager->registrars_.erase(it);
  }
  // Destroyed here, outside the lock.
}

}  // namespace flutter
