#ifndef FIREBASE_APP_APP_H_
#define FIREBASE_APP_APP_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "firebase/app/app_options.h"
#include "firebase/app/function_registry.h"

namespace firebase {

namespace heartbeat {
class HeartbeatController;
}  // namespace heartbeat

// A named configuration of the backend services: every service object is
// made for one App and reads its options from it. Apps live in a
// process-wide registry (see app_registry.h); the one named
// kDefaultAppName is the default app.
//
// Thread-safety: the static functions may be called from any thread, but
// callers serialise Create (its lookup and its registration take the lock
// separately). An App's accessors are safe for concurrent use.
class App {
 public:
  // Removes the app from the registry, cleaning up its services first.
  ~App();

  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Returns the app named `name`, creating it with `options` if there is
  // none; an existing app keeps its options. Missing required options are
  // looked for in the configuration files; null when they stay missing.
  // The caller owns a created app, which nothing in the program destroys
  // while it runs.
  static App* Create(const AppOptions& options, const std::string& name);

  // The app named exactly `name` (byte for byte), or null.
  static App* GetInstance(const std::string& name);

  // Every app but the default app in byte order of name, then the default
  // app if there is one.
  static std::vector<App*> GetApps();

  const std::string& name() const { return name_; }
  const AppOptions& options() const { return options_; }
  // The results of the app initializers by module name.
  const std::map<std::string, int>& init_results() const {
    return init_results_;
  }

  // The app's heartbeat controller, shared with the caller; empty once the
  // app is being destroyed.
  std::shared_ptr<heartbeat::HeartbeatController> GetHeartbeatController()
      const;

  // Operations the app's services offer each other.
  FunctionRegistry& function_registry();

 private:
  struct Internal;

  App(const std::string& name, const AppOptions& options);

  const std::string name_;
  const AppOptions options_;
  std::map<std::string, int> init_results_;
  std::unique_ptr<Internal> internal_;
};

}  // namespace firebase

#endif  // FIREBASE_APP_APP_H_
