/*
 * Creates named Apps and tears them down. Create completes the options, registers the app, and,
 * when the registry has a logger for the name, gives the app a heartbeat controller and logs a
 * heartbeat at once. The controller sits behind heartbeat_mutex, and the destructor lets go of it
 * before RemoveApp.
 */
#include "firebase/app/app.h"

#include "firebase/app/app_registry.h"
#include "firebase/app/library_registry.h"
#include "firebase/base/log.h"
#include "firebase/base/mutex.h"
#include "firebase/base/semaphore.h"
#include "firebase/heartbeat/date_provider.h"
#include "firebase/heartbeat/heartbeat_controller.h"

namespace firebase {

struct App::Internal {
  // Declared before the controller, which refers to it.
  heartbeat::DateProviderImpl date_provider;
  mutable Mutex heartbeat_mutex{Mutex::kModeNonRecursive};
  std::shared_ptr<heartbeat::HeartbeatController> heartbeat_controller;
  FunctionRegistry function_registry;
};

App::App(const std::string& name, const AppOptions& options)
    : name_(name), options_(options), internal_(std::make_unique<Internal>()) {}

App::~App() {
  // The controller logs through the entry's logger, which RemoveApp
  // destroys: let go of it first.
  std::shared_ptr<heartbeat::HeartbeatController> controller;
  {
    MutexLock lock(internal_->heartbeat_mutex);
    controller.swap(internal_->heartbeat_controller);
  }
  // Reset outside the lock, so the controller's destruction never runs under heartbeat_mutex. A
  // copy still held by a caller keeps the controller alive past this point.
  controller.reset();
  RemoveApp(this);
}

App* App::Create(const AppOptions& options, const std::string& name) {
  if (App* existing = FindAppByName(name)) {
    LogError("App %s already created, options will not be applied.",
             name.c_str());
    return existing;
  }
  LogDebug("Creating Firebase App %s for %s", name.c_str(), kFirebaseVersion);
  // Services rely on semaphores; find out now, not in the middle of one.
  LogDebug("Validating semaphore creation.");
  { Semaphore probe; }

  AppOptions completed = options;
  // If options are still missing after the defaults are filled in, Create yields null before any
  // app is made.
  if (!completed.PopulateRequiredWithDefaults()) return nullptr;
  RegisterSdkUsage();

  std::unique_ptr<App> app(new App(name, completed));
  // Until the release below, the unique_ptr owns the app, so this early return deletes it.
  if (AddApp(app.get(), &app->init_results_) == nullptr) return nullptr;

  const std::string heartbeat_key = completed.package_name() + "." + name;
  // Without a logger for this name no controller is made, and GetHeartbeatController stays empty.
  if (Logger* logger = FindAppLoggerByName(name)) {
    auto controller = std::make_shared<heartbeat::HeartbeatController>(
        heartbeat_key, GetUserAgent, *logger, app->internal_->date_provider);
    {
      MutexLock lock(app->internal_->heartbeat_mutex);
      app->internal_->heartbeat_controller = controller;
    }
    // Logged through the local copy, after the lock is released.
    controller->LogHeartbeat();
  }
  return app.release();
}

App* App::GetInstance(const std::string& name) { return FindAppByName(name); }

std::vector<App*> App::GetApps() { return GetAllApps(); }

std::shared_ptr<heartbeat::HeartbeatController> App::GetHeartbeatController()
    const {
  MutexLock lock(internal_->heartbeat_mutex);
  return internal_->heartbeat_controller;
}

FunctionRegistry& App::function_registry() {
  return internal_->function_registry;
}

}  // namespace firebase
