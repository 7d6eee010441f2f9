/*
 * Keeps a name-ordered registry of initializers. RegisterAppInitializer fills it during static
 * initialisation, and NotifyAppCreated and NotifyAppDestroyed walk it under one recursive mutex.
 */
#include "firebase/app/app_initializer.h"

#include "firebase/base/log.h"
#include "firebase/base/mutex.h"
#include "firebase/base/no_destructor.h"

namespace firebase {

namespace {

// Created on first registration; registration happens during static
// initialisation, so the registry must not depend on initialisation order.
struct InitializerRegistry {
  // Recursive, so a create or destroy function running under the lock can call back into these
  // functions on the same thread without deadlock.
  Mutex mutex{Mutex::kModeRecursive};
  std::map<std::string, AppInitializer> initializers;
};

InitializerRegistry& Registry() {
  // Built on first call and never destroyed, so registration from any translation unit finds it,
  // whatever the order of static initialisation.
  static NoDestructor<InitializerRegistry> registry;
  return *registry;
}

}  // namespace

void RegisterAppInitializer(const AppInitializer& initializer) {
  InitializerRegistry& registry = Registry();
  MutexLock lock(registry.mutex);
  // For a duplicate name the first record stays, whether or not the second is enabled.
  if (registry.initializers.count(initializer.name) != 0) {
    LogWarning(
        "%s is already registered for callbacks on app initialization,  "
        "ignoring.",
        initializer.name.c_str());
    return;
  }
  LogDebug("Registered app initializer %s (enabled: %d)",
           initializer.name.c_str(), initializer.enabled ? 1 : 0);
  registry.initializers.emplace(initializer.name, initializer);
}

void NotifyAppCreated(App* app, std::map<std::string, int>* results) {
  if (results != nullptr) results->clear();
  InitializerRegistry& registry = Registry();
  MutexLock lock(registry.mutex);
  for (const auto& [name, initializer] : registry.initializers) {
    // A disabled initializer leaves no entry in results, not even a failure.
    if (!initializer.enabled) continue;
    InitResult result = initializer.create != nullptr ? initializer.create(app)
                                                      : kInitResultSuccess;
    if (results != nullptr) (*results)[name] = result;
  }
}

void NotifyAppDestroyed(App* app) {
  InitializerRegistry& registry = Registry();
  MutexLock lock(registry.mutex);
  for (const auto& [name, initializer] : registry.initializers) {
    if (initializer.enabled && initializer.destroy != nullptr) {
      initializer.destroy(app);
    }
  }
}

}  // namespace firebase
