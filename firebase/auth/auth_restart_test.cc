// The signed-in user survives the end of the process: separate runs of a
// helper program against the real local auth emulator and a real Secret
// Service (the private one of scripts/with-test-services).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "testing/test_services.h"

extern char** environ;

namespace firebase {
namespace auth {
namespace {

struct HelperRun {
  int status = -1;  // The exit status; -1 when it did not exit normally.
  std::string output;
};

// Runs the helper with `args` and collects what it prints.
HelperRun RunHelper(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string program = AUTH_RESTART_HELPER;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);

  HelperRun run;
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  pid_t pid;
  int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr,
                            argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  if (spawned == 0) {
    char buffer[512];
    ssize_t n;
    while ((n = read(pipe_fds[0], buffer, sizeof(buffer))) > 0) {
      run.output.append(buffer, static_cast<size_t>(n));
    }
    int wait_status;
    if (waitpid(pid, &wait_status, 0) == pid && WIFEXITED(wait_status)) {
      run.status = WEXITSTATUS(wait_status);
    }
  }
  close(pipe_fds[0]);
  return run;
}

TEST(AuthRestartTest, TheUserSurvivesTheProcess) {
  const std::string emulator = firebase::test::EmulatorAddress();
  if (emulator.empty()) GTEST_SKIP() << "no local auth emulator";
  if (!firebase::test::PrivateKeyringAvailable()) {
    GTEST_SKIP() << "no private Secret Service (scripts/with-test-services)";
  }
  const std::string stamp = std::to_string(
      std::chrono::system_clock::now().time_since_epoch().count());
  const std::string app = "restart_" + stamp;
  const std::string email = "restart." + stamp + "@example.com";

  HelperRun first = RunHelper({"sign-up", emulator, app, email, "r3start!!"});
  ASSERT_EQ(first.status, 0) << first.output;
  const size_t at = first.output.find("signed-up uid=");
  ASSERT_NE(at, std::string::npos) << first.output;
  const std::string uid =
      first.output.substr(at + 14, first.output.find('\n', at) - at - 14);
  ASSERT_FALSE(uid.empty());

  HelperRun second = RunHelper({"check", emulator, app, "sign-out"});
  EXPECT_EQ(second.status, 0) << second.output;
  EXPECT_THAT(second.output,
              ::testing::HasSubstr("first-notification uid=" + uid + "\n"));
  EXPECT_THAT(second.output, ::testing::HasSubstr("token valid\n"));
  EXPECT_THAT(second.output, ::testing::HasSubstr("signed out\n"));

  HelperRun third = RunHelper({"check", emulator, app});
  EXPECT_EQ(third.status, 0) << third.output;
  EXPECT_EQ(third.output, "first-notification uid=\n");
}

}  // namespace
}  // namespace auth
}  // namespace firebase
