// The signed-in user survives the end of the process: separate runs of a
// helper program against the real local auth emulator and the platform's
// real credential store (the private Secret Service of
// scripts/with-test-services, the Wine prefix's Credential Manager).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "testing/run_program.h"
#include "testing/test_services.h"

namespace firebase {
namespace auth {
namespace {

using firebase::test::ProgramRun;

// Runs the helper with `args` and collects what it prints.
ProgramRun RunHelper(const std::vector<std::string>& args) {
  return firebase::test::RunProgram(AUTH_RESTART_HELPER, args);
}

TEST(AuthRestartTest, TheUserSurvivesTheProcess) {
  const std::string emulator = firebase::test::EmulatorAddress();
  if (emulator.empty()) GTEST_SKIP() << "no local auth emulator";
  if (!firebase::test::PrivateKeyringAvailable()) {
    GTEST_SKIP() << "no private credential store";
  }
  const std::string stamp = std::to_string(
      std::chrono::system_clock::now().time_since_epoch().count());
  const std::string app = "restart_" + stamp;
  const std::string email = "restart." + stamp + "@example.com";

  ProgramRun first = RunHelper({"sign-up", emulator, app, email, "r3start!!"});
  ASSERT_EQ(first.status, 0) << first.output;
  const size_t at = first.output.find("signed-up uid=");
  ASSERT_NE(at, std::string::npos) << first.output;
  const std::string uid =
      first.output.substr(at + 14, first.output.find('\n', at) - at - 14);
  ASSERT_FALSE(uid.empty());

  ProgramRun second = RunHelper({"check", emulator, app, "sign-out"});
  EXPECT_EQ(second.status, 0) << second.output;
  EXPECT_THAT(second.output,
              ::testing::HasSubstr("first-notification uid=" + uid + "\n"));
  EXPECT_THAT(second.output, ::testing::HasSubstr("token valid\n"));
  EXPECT_THAT(second.output, ::testing::HasSubstr("signed out\n"));

  ProgramRun third = RunHelper({"check", emulator, app});
  EXPECT_EQ(third.status, 0) << third.output;
  EXPECT_EQ(third.output, "first-notification uid=\n");
}

}  // namespace
}  // namespace auth
}  // namespace firebase
