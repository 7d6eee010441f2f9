/*
 * Tests the library record and its user-agent text: how registrations merge with the SDK libraries
 * that app creation adds, when versions are overridden and warned about, that the SDK set is
 * registered once per record, and that GetUserAgent copies are whole while another thread writes.
 * Each test resets the record before and after it runs and requires that no app exists.
 */
#include "firebase/app/library_registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "firebase/app/app.h"
#include "testing/config_dir.h"
#include "testing/log_capture.h"
#include "testing/test_apps.h"

namespace firebase {
namespace {

using test::LogCapture;
using test::RequiredAppOptions;

// The five SDK entries in byte order of name: "fire-cpp" sorts first, then the names with a "-"
// suffix in alphabetical order.
constexpr char kSdkUserAgent[] =
    "fire-cpp/12.0.0 fire-cpp-arch/x86_64 "
    "fire-cpp-buildsrc/github_action_built "
    "fire-cpp-os/windows fire-cpp-stl/MD";

// Starts from a fresh library registry; needs no app to exist, since the
// registry lives as long as the apps do.
class LibraryRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(App::GetApps().empty());
    // Clears whatever record an earlier test left behind.
    DestroyLibraryRegistry();
  }
  void TearDown() override { DestroyLibraryRegistry(); }
};

TEST_F(LibraryRegistryTest, UserAgentAfterTheBridgesAndAfterTheFirstApp) {
  test::ConfigDir config;
  EXPECT_EQ(GetUserAgent(), "");
  RegisterLibrary("flutter-fire-auth", "5.5.1", nullptr);
  RegisterLibrary("flutter-fire-core", "3.12.1", nullptr);
  EXPECT_EQ(GetUserAgent(), "flutter-fire-auth/5.5.1 flutter-fire-core/3.12.1");

  // Creating the first app adds the SDK libraries. "fire" sorts before "flutter", so they come
  // first in the text.
  std::unique_ptr<App> first(App::Create(RequiredAppOptions(), "ua-first"));
  ASSERT_NE(first, nullptr);
  const std::string full = std::string(kSdkUserAgent) +
                           " flutter-fire-auth/5.5.1 flutter-fire-core/3.12.1";
  EXPECT_EQ(GetUserAgent(), full);

  {
    LogCapture capture;
    // A second app re-registers nothing that changes the text, so no warning appears.
    std::unique_ptr<App> second(App::Create(RequiredAppOptions(), "ua-second"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetUserAgent(), full);
    EXPECT_TRUE(capture.messages(kLogLevelWarning).empty());
  }
  // The last app takes the record with it; the next app starts afresh.
  first.reset();
  // Deleting the last app drops the record, bridge libraries included.
  EXPECT_EQ(GetUserAgent(), "");
  first.reset(App::Create(RequiredAppOptions(), "ua-again"));
  // The new app brings back only the SDK libraries.
  EXPECT_EQ(GetUserAgent(), kSdkUserAgent);
}

TEST_F(LibraryRegistryTest,
       VersionsAreReplacedAndWarnedAboutOnlyWhenTheyDiffer) {
  LogCapture capture;
  RegisterLibrary("flutter-fire-core", "3.12.1");
  // The same version again is a silent no-op.
  RegisterLibrary("flutter-fire-core", "3.12.1");
  EXPECT_TRUE(capture.lines().empty());

  RegisterLibrary("flutter-fire-core", "4.0.0");
  EXPECT_EQ(capture.messages(kLogLevelWarning),
            std::vector<std::string>{
                "Library flutter-fire-core is already registered with version "
                "3.12.1. This will be overridden with version 4.0.0."});
  EXPECT_EQ(GetUserAgent(), "flutter-fire-core/4.0.0");

  capture.Clear();
  // An empty version is accepted and written as "empty/".
  RegisterLibrary("empty", "");
  EXPECT_EQ(GetUserAgent(), "empty/ flutter-fire-core/4.0.0");
  // Overriding an empty version raises no warning.
  RegisterLibrary("empty", "1.0");
  EXPECT_EQ(GetUserAgent(), "empty/1.0 flutter-fire-core/4.0.0");
  EXPECT_TRUE(capture.lines().empty());
}

TEST_F(LibraryRegistryTest, SdkLibrariesAreRegisteredOncePerRegistry) {
  RegisterSdkUsage();
  EXPECT_EQ(GetUserAgent(), kSdkUserAgent);
  // A later registration of the same name survives a second call.
  RegisterLibrary("fire-cpp", "99");
  LogCapture capture;
  RegisterSdkUsage();
  EXPECT_TRUE(capture.lines().empty());
  // An rfind at position 0 that returns 0 means the text starts with that prefix.
  EXPECT_EQ(GetUserAgent().rfind("fire-cpp/99 ", 0), 0u);
}

TEST_F(LibraryRegistryTest, UserAgentIsACopyThatSurvivesConcurrentChanges) {
  // Only errors are captured, because the writer's overrides log warnings.
  LogCapture capture(kLogLevelError);  // the overrides warn
  std::atomic<bool> done{false};
  std::thread writer([&done] {
    for (int i = 0; i < 2000; ++i) {
      // Cycles through seven names with ever-changing versions, so most calls override a version
      // and rebuild the text.
      RegisterLibrary("lib-" + std::to_string(i % 7), std::to_string(i));
    }
    done = true;
  });
  while (!done.load()) {
    std::string user_agent = GetUserAgent();
    // Every entry is a whole "name/version" pair.
    size_t start = 0;
    while (start < user_agent.size()) {
      size_t end = user_agent.find(' ', start);
      if (end == std::string::npos) end = user_agent.size();
      const std::string entry = user_agent.substr(start, end - start);
      // Every entry must be a whole "lib-" name with a "/" separator, never a fragment of a
      // half-built text.
      ASSERT_EQ(entry.rfind("lib-", 0), 0u) << user_agent;
      ASSERT_NE(entry.find('/'), std::string::npos) << user_agent;
      start = end + 1;
    }
  }
  writer.join();
}

}  // namespace
}  // namespace firebase
