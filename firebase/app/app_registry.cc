/*
 * Keeps the process-wide table of live apps by name, each in an AppEntry with its own logger and
 * cleanup list. Every public function here locks AppRegistryMutex. The table is created by the
 * first AddApp and freed when RemoveApp takes out the last app. AddApp starts the callback module
 * before notifying the initializers. RemoveApp runs the entry's cleanups, notifies the
 * initializers and erases the entry; on the last app it shuts the callback module down fully and
 * destroys the library registry.
 */
#include "firebase/app/app_registry.h"

#include <cstdint>
#include <memory>

#include "firebase/app/app.h"
#include "firebase/app/app_initializer.h"
#include "firebase/app/library_registry.h"
#include "firebase/base/log.h"
#include "firebase/base/no_destructor.h"
#include "firebase/scheduler/callback_module.h"

namespace firebase {

namespace {

// The default app is also one of the entries; this pointer lets GetAllApps list it last.
struct AppRegistry {
  std::map<std::string, std::unique_ptr<AppEntry>> entries;
  App* default_app = nullptr;
};

// Guarded by AppRegistryMutex(). The holder is never destroyed, so that
// lookups from threads still running at exit find an empty registry.
std::unique_ptr<AppRegistry>& RegistryHolder() {
  static NoDestructor<std::unique_ptr<AppRegistry>> holder;
  return *holder;
}

// The caller must hold the mutex. Returns null before the first AddApp and after the last
// RemoveApp.
AppEntry* FindEntry(const std::string& name) {
  std::unique_ptr<AppRegistry>& registry = RegistryHolder();
  if (registry == nullptr) return nullptr;
  auto found = registry->entries.find(name);
  return found != registry->entries.end() ? found->second.get() : nullptr;
}

// The low 32 bits of an address, for the "0x%08x" of the log lines.
unsigned int AddressBits(const void* address) {
  // Masks the address so that it fits the unsigned int that %08x expects: 0x7ffd12345678 prints as
  // 0x12345678.
  return static_cast<unsigned int>(reinterpret_cast<uintptr_t>(address) &
                                   0xFFFFFFFFu);
}

}  // namespace

AppEntry::AppEntry(App* app)
    : app_(app), logger_(&SystemLogger::Get(), kLogLevelVerbose) {
  cleanup_.RegisterOwner(app);
}

Mutex& AppRegistryMutex() {
  // Recursive, so a thread that already holds it, as AddApp and RemoveApp do while callbacks run,
  // can lock it again.
  static NoDestructor<Mutex> mutex(Mutex::kModeRecursive);
  return *mutex;
}

App* FindAppByName(const std::string& name) {
  MutexLock lock(AppRegistryMutex());
  AppEntry* entry = FindEntry(name);
  return entry != nullptr ? entry->app() : nullptr;
}

Logger* FindAppLoggerByName(const std::string& name) {
  MutexLock lock(AppRegistryMutex());
  AppEntry* entry = FindEntry(name);
  return entry != nullptr ? &entry->logger() : nullptr;
}

std::vector<App*> GetAllApps() {
  MutexLock lock(AppRegistryMutex());
  std::vector<App*> apps;
  std::unique_ptr<AppRegistry>& registry = RegistryHolder();
  if (registry == nullptr) return apps;
  for (const auto& [name, entry] : registry->entries) {
    // Non-default apps come in name order from the map, and the default app is added last.
    if (entry->app() != registry->default_app) apps.push_back(entry->app());
  }
  if (registry->default_app != nullptr) apps.push_back(registry->default_app);
  return apps;
}

App* AddApp(App* app, std::map<std::string, int>* init_results) {
  MutexLock lock(AppRegistryMutex());
  const std::string& name = app->name();
  // A duplicate name fails the assertion and returns null without changing the table.
  if (!FIREBASE_ASSERT(FindEntry(name) == nullptr)) return nullptr;
  std::unique_ptr<AppRegistry>& registry = RegistryHolder();
  if (registry == nullptr) registry = std::make_unique<AppRegistry>();
  if (name == kDefaultAppName) registry->default_app = app;
  registry->entries.emplace(name, std::make_unique<AppEntry>(app));

  const AppOptions& options = app->options();
  LogDebug(
      "Added app name=%s: options, api_key=%s, app_id=%s, database_url=%s, "
      "messaging_sender_id=%s, storage_bucket=%s, project_id=%s (0x%08x)",
      name.c_str(), options.api_key().c_str(), options.app_id().c_str(),
      options.database_url().c_str(), options.messaging_sender_id().c_str(),
      options.storage_bucket().c_str(), options.project_id().c_str(),
      AddressBits(app));
  callback::Initialize();
  NotifyAppCreated(app, init_results);
  return app;
}

void RemoveApp(App* app) {
  MutexLock lock(AppRegistryMutex());
  std::unique_ptr<AppRegistry>& registry = RegistryHolder();
  if (registry == nullptr) return;
  auto found = registry->entries.find(app->name());
  // An entry of the same name that belongs to another app is not this
  // app's to remove.
  if (found == registry->entries.end() || found->second->app() != app) {
    callback::Terminate(false);
    return;
  }
  LogDebug("Deleting app %s (0x%08x)", app->name().c_str(), AddressBits(app));
  // Cleanups run while the entry is still registered, before the initializers are told of the
  // destruction.
  found->second->cleanup().CleanupAll();
  NotifyAppDestroyed(app);
  registry->entries.erase(found);
  if (registry->default_app == app) registry->default_app = nullptr;
  if (!registry->entries.empty()) {
    callback::Terminate(false);
    return;
  }
  // The last app is gone, so the table is freed and a later AddApp starts fresh. Callbacks are
  // then terminated fully and the library registry is destroyed.
  registry.reset();
  callback::Terminate(true);
  DestroyLibraryRegistry();
}

}  // namespace firebase
