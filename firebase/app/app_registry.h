#ifndef FIREBASE_APP_APP_REGISTRY_H_
#define FIREBASE_APP_APP_REGISTRY_H_

#include <map>
#include <string>
#include <vector>

#include "firebase/base/logger.h"
#include "firebase/base/mutex.h"
#include "firebase/futures/cleanup_registry.h"

namespace firebase {

class App;

// The name that makes an app the default app.
inline constexpr char kDefaultAppName[] = "__FIRAPP_DEFAULT";

// What the registry keeps for one app: the services that must be cleaned
// up before the app goes (found with CleanupRegistry::FindByOwner(app)),
// and the app's logger, which passes everything to the system logger.
//
// Thread-safety: owned and guarded by the registry; the cleanup registry
// and the logger are safe for concurrent use on their own.
class AppEntry {
 public:
  explicit AppEntry(App* app);
  ~AppEntry() = default;

  AppEntry(const AppEntry&) = delete;
  AppEntry& operator=(const AppEntry&) = delete;

  App* app() const { return app_; }
  CleanupRegistry& cleanup() { return cleanup_; }
  Logger& logger() { return logger_; }

 private:
  App* const app_;
  CleanupRegistry cleanup_;
  Logger logger_;
};

// The process-wide registry of apps by name (compared byte for byte). It
// owns nothing of the apps, only their entries; it exists from the first
// AddApp until the last RemoveApp.
//
// Thread-safety: every function holds AppRegistryMutex() for its whole
// duration. Cleanup functions and app initializers run under it and may
// call back into the registry on the same thread. Returned pointers stay
// valid only as long as nobody destroys the apps.

// The recursive lock of the app registry and the library registry. It
// lives for the whole process.
Mutex& AppRegistryMutex();

// The registered app named `name`, or null.
App* FindAppByName(const std::string& name);

// The logger of the registered app named `name`, or null.
Logger* FindAppLoggerByName(const std::string& name);

// Every registered app except the default app in byte order of name, then
// the default app if there is one.
std::vector<App*> GetAllApps();

// Enters `app` under its name and tells the app initializers, whose
// results go to `init_results`. Returns `app`, or null (reported at assert
// level) when the name is taken.
App* AddApp(App* app, std::map<std::string, int>* init_results);

// Cleans up the services of `app`, tells the app initializers and forgets
// the app. The last removal also forgets the library registry.
void RemoveApp(App* app);

}  // namespace firebase

#endif  // FIREBASE_APP_APP_REGISTRY_H_
