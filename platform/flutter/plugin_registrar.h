#ifndef PLATFORM_FLUTTER_PLUGIN_REGISTRAR_H_
#define PLATFORM_FLUTTER_PLUGIN_REGISTRAR_H_

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/engine/flutter_desktop_plugin_registrar.h"
#include "platform/flutter/binary_messenger.h"

namespace flutter {

// The base of every plugin object; a registrar owns the plugins added to it.
class Plugin {
 public:
  virtual ~Plugin() = default;
};

// What a plugin registers with: the engine's messenger, and a home for the
// plugin objects, which live until the engine goes away.
//
// Thread-safety: platform thread only.
class PluginRegistrar {
 public:
  explicit PluginRegistrar(FlutterDesktopPluginRegistrarRef core_registrar);
  // Destroys the plugins first, while the messenger they unbind from is
  // still there.
  virtual ~PluginRegistrar();

  PluginRegistrar(const PluginRegistrar&) = delete;
  PluginRegistrar& operator=(const PluginRegistrar&) = delete;

  BinaryMessenger* messenger() { return messenger_.get(); }

  // Takes ownership of `plugin` until the registrar goes.
  void AddPlugin(std::unique_ptr<Plugin> plugin);

 protected:
  FlutterDesktopPluginRegistrarRef registrar() const { return registrar_; }

  // Destroys the plugins now (in the reverse order of adding).
  void ClearPlugins();

 private:
  FlutterDesktopPluginRegistrarRef registrar_;
  std::unique_ptr<BinaryMessenger> messenger_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
};

// Gives each engine registrar one wrapper of the asked-for type, created on
// first request and destroyed (with its plugins) when the engine destroys
// the registrar.
//
// Thread-safety: any thread; the wrappers it hands out are for the platform
// thread.
class PluginRegistrarManager {
 public:
  static PluginRegistrarManager* GetInstance();

  PluginRegistrarManager(const PluginRegistrarManager&) = delete;
  PluginRegistrarManager& operator=(const PluginRegistrarManager&) = delete;

  // The wrapper of `registrar_ref`. The first request decides the wrapper's
  // type: ask for the same type every time.
  template <class T>
  T* GetRegistrar(FlutterDesktopPluginRegistrarRef registrar_ref) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = registrars_.find(registrar_ref);
    if (it == registrars_.end()) {
      it =
          registrars_.emplace(registrar_ref, std::make_unique<T>(registrar_ref))
              .first;
      FlutterDesktopPluginRegistrarSetDestructionHandler(
          registrar_ref, &PluginRegistrarManager::OnRegistrarDestroyed);
    }
    return static_cast<T*>(it->second.get());
  }

  // Destroys every wrapper (and its plugins) now.
  void Reset();

 private:
  PluginRegistrarManager() = default;

  static void OnRegistrarDestroyed(FlutterDesktopPluginRegistrarRef registrar);

  std::mutex mutex_;
  std::map<FlutterDesktopPluginRegistrarRef, std::unique_ptr<PluginRegistrar>>
      registrars_;
};

}  // namespace flutter

#endif  // PLATFORM_FLUTTER_PLUGIN_REGISTRAR_H_
