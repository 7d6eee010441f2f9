#ifndef FIREBASE_APP_APP_INITIALIZER_H_
#define FIREBASE_APP_APP_INITIALIZER_H_

#include <map>
#include <string>

namespace firebase {

class App;

enum InitResult {
  kInitResultSuccess = 0,
  kInitResultFailedMissingDependency = 1,
};

// A service module that wants to hear when an App is created or destroyed.
struct AppInitializer {
  typedef InitResult (*CreateFunction)(App* app);
  typedef void (*DestroyFunction)(App* app);

  std::string name;
  CreateFunction create = nullptr;    // may be null (counts as success)
  DestroyFunction destroy = nullptr;  // may be null
  bool enabled = false;
};

// Registers `initializer` under its name, normally during static
// initialisation. A name already present logs a warning and keeps the first
// record.
void RegisterAppInitializer(const AppInitializer& initializer);

// Runs the create function of every enabled initializer, in name order,
// and records each result by name in `results` (cleared first) when given.
void NotifyAppCreated(App* app, std::map<std::string, int>* results);

// Runs the destroy function of every enabled initializer, in name order.
void NotifyAppDestroyed(App* app);

// Registration helper for static initialisation:
//   static AppInitializerRegistration registration({"name", ...});
// Thread-safety of the functions above: the registry's recursive mutex is
// held while the create and destroy functions run.
class AppInitializerRegistration {
 public:
  explicit AppInitializerRegistration(const AppInitializer& initializer) {
    RegisterAppInitializer(initializer);
  }
};

}  // namespace firebase

#endif  // FIREBASE_APP_APP_INITIALIZER_H_
