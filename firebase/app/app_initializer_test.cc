/*
 * Tests the process-wide table of app initializers: enabled records run their create callbacks on
 * NotifyAppCreated, which stores each result under the record's name, and run their destroy
 * callbacks on NotifyAppDestroyed. When g_calls is set, the callbacks append to the list it points
 * at, so a test can check which ones ran and in what order. Registrations outlive each test.
 */
#include "firebase/app/app_initializer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/log_capture.h"

namespace firebase {
namespace {

using test::LogCapture;

// Null except during the second test, so callbacks run at any other time record nothing.
std::vector<std::string>* g_calls = nullptr;

InitResult CreateB(App*) {
  if (g_calls) g_calls->push_back("create b");
  return kInitResultFailedMissingDependency;
}
InitResult CreateA(App*) {
  if (g_calls) g_calls->push_back("create a");
  return kInitResultSuccess;
}
void DestroyA(App*) {
  if (g_calls) g_calls->push_back("destroy a");
}
InitResult CreateDisabled(App*) {
  if (g_calls) g_calls->push_back("disabled");
  return kInitResultSuccess;
}

TEST(AppInitializerTest, AuthIsRegisteredDisabledBeforeMain) {
  LogCapture capture;
  // Refused with a warning because "auth" is already registered before main runs; the warning
  // text, including its double space, must match exactly.
  RegisterAppInitializer(AppInitializer{"auth", nullptr, nullptr, true});
  EXPECT_TRUE(capture.Contains(
      kLogLevelWarning,
      "auth is already registered for callbacks on app initialization,  "
      "ignoring."));
  // The first, disabled record stayed: nothing named "auth" runs.
  std::map<std::string, int> results{{"stale", 1}};
  // "stale" was put in the map first, so its absence afterwards shows that NotifyAppCreated clears
  // the map before filling it.
  NotifyAppCreated(nullptr, &results);
  EXPECT_EQ(results.count("auth"), 0u);
  EXPECT_EQ(results.count("stale"), 0u);
}

TEST(AppInitializerTest, EnabledInitializersRunInNameOrder) {
  std::vector<std::string> calls;
  g_calls = &calls;
  LogCapture capture;
  // B is registered before A, yet the calls are expected in name order.
  RegisterAppInitializer(AppInitializer{"test-b", CreateB, nullptr, true});
  RegisterAppInitializer(AppInitializer{"test-a", CreateA, DestroyA, true});
  RegisterAppInitializer(
      AppInitializer{"test-c", CreateDisabled, nullptr, false});
  // Has no create callback, yet is expected in the results as a success; the disabled "test-c" is
  // left out of the results entirely.
  RegisterAppInitializer(AppInitializer{"test-d", nullptr, nullptr, true});
  EXPECT_TRUE(capture.Contains(
      kLogLevelDebug, "Registered app initializer test-b (enabled: 1)"));
  EXPECT_TRUE(capture.Contains(
      kLogLevelDebug, "Registered app initializer test-c (enabled: 0)"));

  std::map<std::string, int> results;
  NotifyAppCreated(nullptr, &results);
  EXPECT_EQ(calls, (std::vector<std::string>{"create a", "create b"}));
  EXPECT_EQ(results, (std::map<std::string, int>{
                         {"test-a", kInitResultSuccess},
                         {"test-b", kInitResultFailedMissingDependency},
                         {"test-d", kInitResultSuccess}}));

  calls.clear();
  NotifyAppDestroyed(nullptr);
  EXPECT_EQ(calls, std::vector<std::string>{"destroy a"});

  // A second registration under a known name changes nothing.
  RegisterAppInitializer(
      AppInitializer{"test-a", CreateDisabled, nullptr, true});
  calls.clear();
  // A null results map is accepted.
  NotifyAppCreated(nullptr, nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"create a", "create b"}));
  g_calls = nullptr;
}

}  // namespace
}  // namespace firebase
