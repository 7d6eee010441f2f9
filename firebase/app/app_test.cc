/*
 * Tests App creation and lookup against the process-wide app registry. They cover copying options
 * and filling them from a configuration file, exact-name lookup, the order of GetApps, how long an
 * app's registry entry lives, heartbeat keys, the per-app function registry, and lookups that run
 * during creation. Each test creates apps through the fixture, which owns every new app in a
 * unique_ptr. Destroying the fixture, or clearing apps_, deletes those apps and removes them from
 * the registry, so the next test's SetUp finds it empty.
 */
#include "firebase/app/app.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "firebase/app/app_registry.h"
#include "firebase/futures/cleanup_registry.h"
#include "firebase/heartbeat/heartbeat_controller.h"
#include "firebase/scheduler/callback_module.h"
#include "testing/config_dir.h"
#include "testing/log_capture.h"
#include "testing/test_apps.h"

namespace firebase {
namespace {

using test::ConfigDir;
using test::LogCapture;
using test::RequiredAppOptions;

// Formats only the low 32 bits of an address as "0x" and eight zero-padded hex digits. For
// example, 0x7f0012345678 becomes "0x12345678", which is ten characters plus the terminator and
// fits the 16-byte buffer. The log expectations below build an app's address text this way.
std::string Hex(const void* address) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08x",
                static_cast<unsigned int>(reinterpret_cast<uintptr_t>(address) &
                                          0xFFFFFFFFu));
  return text;
}

std::vector<std::string> Names(const std::vector<App*>& apps) {
  std::vector<std::string> names;
  for (App* app : apps) names.push_back(app->name());
  return names;
}

// Every test starts with no app and no configuration file, and deletes the
// apps it made, so that the process-wide registry is empty again.
class AppTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(App::GetApps().empty()); }

  // For a name that is already registered, App::Create returns the existing app (see
  // KnownNameReturnsTheExistingAppBeforeAnyValidation). Owning that app a second time would delete
  // it twice, so only a new, non-null app is kept.
  App* Create(const AppOptions& options, const std::string& name) {
    App* existing = App::GetInstance(name);
    App* app = App::Create(options, name);
    if (app != nullptr && app != existing) apps_.emplace_back(app);
    return app;
  }

  ConfigDir config_;
  // Destroying one of these handles deletes the app, and deleting an app removes it from the
  // registry, as EntryLivesExactlyAsLongAsTheApp shows.
  std::vector<std::unique_ptr<App>> apps_;
};

TEST_F(AppTest, CreateKeepsACopyOfTheOptionsAndFindsAppsByExactName) {
  LogCapture capture;
  AppOptions options = RequiredAppOptions();
  options.set_storage_bucket("bucket");
  App* app = Create(options, "App");
  ASSERT_NE(app, nullptr);
  // The app keeps its own copy of the options, so this change must not reach it.
  options.set_api_key("changed later");
  EXPECT_EQ(app->name(), "App");
  EXPECT_EQ(app->options().api_key(), "key");
  EXPECT_EQ(app->options().storage_bucket(), "bucket");
  EXPECT_EQ(App::GetInstance("App"), app);
  // Names compare byte for byte, so a different letter case or a trailing blank finds nothing.
  EXPECT_EQ(App::GetInstance("app"), nullptr);
  EXPECT_EQ(App::GetInstance("App "), nullptr);

  // The whole creation trail at debug level. RequiredAppOptions supplies only key, app and
  // project, so the other option fields print empty. The final address is formatted by Hex.
  EXPECT_EQ(capture.messages(kLogLevelDebug),
            (std::vector<std::string>{
                "Creating Firebase App App for 12.0.0",
                "Validating semaphore creation.",
                "Added app name=App: options, api_key=key, app_id=app, "
                "database_url=, messaging_sender_id=, storage_bucket=bucket, "
                "project_id=project (" +
                    Hex(app) + ")"}));
  EXPECT_TRUE(capture.messages(kLogLevelError).empty());
}

TEST_F(AppTest, KnownNameReturnsTheExistingAppBeforeAnyValidation) {
  App* first = Create(RequiredAppOptions(), "twice");
  ASSERT_NE(first, nullptr);
  LogCapture capture;
  // Empty options would fail validation, but the known name returns the first app before
  // validation runs. That app's options stay as they were, and a single error-level line reports
  // the call.
  EXPECT_EQ(Create(AppOptions(), "twice"), first);
  EXPECT_EQ(first->options(), RequiredAppOptions());
  EXPECT_EQ(capture.messages(),
            std::vector<std::string>{
                "App twice already created, options will not be applied."});
  EXPECT_EQ(capture.lines()[0].level, kLogLevelError);
}

TEST_F(AppTest, MissingRequiredOptionsComeFromTheConfigurationFile) {
  config_.Write("google-services.json", R"({
    "project_info": {"project_id": "from-file", "storage_bucket": "file-b"},
    "client": [{"client_info": {"mobilesdk_app_id": "file-app",
                "android_client_info": {"package_name": "file.pkg"}},
                "api_key": [{"current_key": "file-key"}]}]})");
  AppOptions options = RequiredAppOptions();
  // Clearing one required member is enough to make Create read google-services.json.
  options.set_project_id("");
  App* app = Create(options, "filled");
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->options().project_id(), "from-file");
  EXPECT_EQ(app->options().api_key(), "key");
  EXPECT_EQ(app->options().app_id(), "app");
  // Only the missing required members are taken.
  EXPECT_EQ(app->options().storage_bucket(), "");
  EXPECT_EQ(app->options().package_name(), "");
}

TEST_F(AppTest, CompleteOptionsDoNotReadTheConfigurationFile) {
  // The desktop file is not JSON, so reading it would log errors. No errors or warnings shows that
  // complete options never open it.
  config_.Write("google-services-desktop.json", "not even json");
  LogCapture capture;
  App* app = Create(RequiredAppOptions(), "complete");
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->options(), RequiredAppOptions());
  EXPECT_TRUE(capture.messages(kLogLevelError).empty());
  EXPECT_TRUE(capture.messages(kLogLevelWarning).empty());
}

TEST_F(AppTest, NoAppWithoutRequiredOptions) {
  LogCapture capture;
  EXPECT_EQ(Create(AppOptions(), "empty"), nullptr);
  // The error lists both candidate files under the configuration directory, the desktop file
  // first.
  const std::string prefix = config_.path() + "/";
  EXPECT_EQ(capture.messages(kLogLevelError),
            (std::vector<std::string>{
                "Unable to load Firebase app options ([" + prefix +
                    "google-services-desktop.json, " + prefix +
                    "google-services.json] are missing or malformed)",
                "Failed to load default options when attempting to populate "
                "missing fields",
                "App ID, API key, and Project ID must be specified in App "
                "options."}));
  EXPECT_EQ(App::GetInstance("empty"), nullptr);
  EXPECT_TRUE(App::GetApps().empty());

  // A file that lacks one of them does not help either.
  config_.Write("google-services.json", R"({
    "project_info": {"project_id": "p"},
    "client": [{"client_info": {"mobilesdk_app_id": "a",
                "android_client_info": {"package_name": "x"}}}]})");
  // Default options lack all three required members. The file written above has a project ID and
  // an app ID but no api_key entry, so the API key is still missing and creation fails.
  AppOptions options;
  options.set_api_key("");
  EXPECT_EQ(Create(options, "empty"), nullptr);
  EXPECT_TRUE(App::GetApps().empty());
}

TEST_F(AppTest, GetAppsListsNamedAppsInByteOrderThenTheDefaultApp) {
  // Byte order puts "Z" (0x5A) before "a" (0x61), and the two-byte name starting with 0xC3 after
  // "b". The default app is listed last whatever its name's bytes are.
  for (const char* name : {"b", "\xC3\xA9", kDefaultAppName, "a", "Z"}) {
    ASSERT_NE(Create(RequiredAppOptions(), name), nullptr);
  }
  EXPECT_EQ(
      Names(App::GetApps()),
      (std::vector<std::string>{"Z", "a", "b", "\xC3\xA9", kDefaultAppName}));
  // Without the default app only the named apps remain.
  for (auto it = apps_.begin(); it != apps_.end(); ++it) {
    // Erasing the handle deletes the default app and removes it from the registry. The loop breaks
    // at once because erase invalidates the iterator.
    if ((*it)->name() == kDefaultAppName) {
      apps_.erase(it);
      break;
    }
  }
  EXPECT_EQ(Names(App::GetApps()),
            (std::vector<std::string>{"Z", "a", "b", "\xC3\xA9"}));
}

TEST_F(AppTest, EntryLivesExactlyAsLongAsTheApp) {
  // Creating an app adds exactly one reference to the callback module, and deleting it gives that
  // reference back.
  const int callback_count = callback::ReferenceCount();
  App* app = Create(RequiredAppOptions(), "entry");
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(callback::ReferenceCount(), callback_count + 1);

  Logger* logger = FindAppLoggerByName("entry");
  ASSERT_NE(logger, nullptr);
  // The app's logger passes every level through to the system logger.
  EXPECT_EQ(logger->GetLogLevel(), kLogLevelVerbose);
  EXPECT_EQ(logger->parent(), &SystemLogger::Get());

  CleanupRegistry* cleanup = CleanupRegistry::FindByOwner(app);
  ASSERT_NE(cleanup, nullptr);
  // The cleanup lambda below must be captureless, so it reaches the local log only through this
  // static pointer.
  static std::vector<std::string>* cleaned;
  std::vector<std::string> log;
  cleaned = &log;
  int service = 0;
  // The cleanup looks up its app by name and unregisters itself. This works only because RemoveApp
  // cleans up services before it forgets the app.
  cleanup->RegisterObject(&service, [](void* object) {
    // A service's cleanup still finds its app.
    cleaned->push_back(App::GetInstance("entry") != nullptr ? "with app"
                                                            : "without app");
    CleanupRegistry::FindByOwner(App::GetInstance("entry"))
        ->UnregisterObject(object);
  });

  LogCapture capture;
  // The address text is taken while the app exists, because the deletion log is checked after the
  // app is gone.
  const std::string address = Hex(app);
  // Deletes the app. This runs the service cleanup, logs the deletion, and drops the app's logger
  // and cleanup registry.
  apps_.clear();
  EXPECT_EQ(log, std::vector<std::string>{"with app"});
  EXPECT_TRUE(
      capture.Contains(kLogLevelDebug, "Deleting app entry (" + address + ")"));
  EXPECT_EQ(FindAppLoggerByName("entry"), nullptr);
  EXPECT_EQ(CleanupRegistry::FindByOwner(app), nullptr);
  EXPECT_EQ(App::GetInstance("entry"), nullptr);
  EXPECT_EQ(callback::ReferenceCount(), callback_count);
}

TEST_F(AppTest, HeartbeatKeyIsPackageNameDotAppName) {
  App* plain = Create(RequiredAppOptions(), "plain");
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(plain->GetHeartbeatController(), nullptr);
  // With no package name, the key is an empty package name, a dot and the app name.
  EXPECT_EQ(plain->GetHeartbeatController()->heartbeat_key(), ".plain");

  config_.Write("google-services.json", R"({
    "project_info": {"project_id": "p"},
    "client": [{"client_info": {"mobilesdk_app_id": "a",
                "android_client_info": {"package_name": "alpha.beta"}},
                "api_key": [{"current_key": "k"}]}]})");
  // The package name comes only from a file, and only the required members
  // are copied from it, so an app never has one in this program.
  App* from_file = Create(AppOptions(), kDefaultAppName);
  ASSERT_NE(from_file, nullptr);
  EXPECT_EQ(from_file->GetHeartbeatController()->heartbeat_key(),
            std::string(".") + kDefaultAppName);
}

TEST_F(AppTest, FunctionRegistryCallsByIdAndRegistersOnlyWhenAbsent) {
  App* app = Create(RequiredAppOptions(), "functions");
  ASSERT_NE(app, nullptr);
  FunctionRegistry& registry = app->function_registry();
  auto echo = [](App* app, void* args, void* out) {
    *static_cast<std::string*>(out) =
        app->name() + ":" + *static_cast<std::string*>(args);
    return true;
  };
  auto refuse = [](App*, void*, void*) { return false; };
  std::string args = "in", out;
  // Nothing is registered under id 1 yet, so the call reports false.
  EXPECT_FALSE(registry.CallFunction(1, app, &args, &out));
  EXPECT_TRUE(registry.RegisterFunction(1, echo));
  // Registering over an existing id fails and leaves echo in place, as the next call proves.
  EXPECT_FALSE(registry.RegisterFunction(1, refuse));
  EXPECT_TRUE(registry.CallFunction(1, app, &args, &out));
  EXPECT_EQ(out, "functions:in");
  EXPECT_TRUE(registry.UnregisterFunction(1));
  EXPECT_FALSE(registry.UnregisterFunction(1));
  EXPECT_FALSE(registry.CallFunction(1, app, &args, &out));
  EXPECT_TRUE(registry.RegisterFunction(1, refuse));
  // A function that returns false gives the same result as a missing id, so the caller cannot tell
  // the two apart.
  EXPECT_FALSE(registry.CallFunction(1, app, &args, &out));
}

TEST_F(AppTest, LookupsRunConcurrentlyWithCreation) {
  std::atomic<bool> done{false};
  std::vector<std::thread> readers;
  // Two reader threads list and look up apps without pause while the main thread creates apps.
  for (int i = 0; i < 2; ++i) {
    readers.emplace_back([&done] {
      while (!done.load()) {
        for (App* app : App::GetApps()) {
          EXPECT_EQ(App::GetInstance(app->name()), app);
          // Set after the app is listed; only the handle must be safe.
          app->GetHeartbeatController();
        }
      }
    });
  }
  // Each creation uses a distinct name, so every one adds a new app while the readers run.
  for (int i = 0; i < 50; ++i) {
    ASSERT_NE(Create(RequiredAppOptions(), "concurrent-" + std::to_string(i)),
              nullptr);
  }
  done = true;
  for (std::thread& reader : readers) reader.join();
  // The readers only look apps up, so all 50 created apps are still registered.
  EXPECT_EQ(App::GetApps().size(), 50u);
}

}  // namespace
}  // namespace firebase
