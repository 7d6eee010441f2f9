/*
 * Runs a program with posix_spawn with its standard output sent into a pipe, reads the pipe to
 * end-of-file, and then reaps the child for its exit code.
 */
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "testing/run_program.h"

extern char** environ;

namespace firebase {
namespace test {

ProgramRun RunProgram(const std::string& program,
                      const std::vector<std::string>& args) {
  // argv needs mutable char*, so copies are made; they must live until posix_spawn returns.
  std::vector<std::string> copies = args;
  std::string path = program;
  std::vector<char*> argv = {path.data()};
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);

  ProgramRun run;
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  // The child closes its copy of the read end, so only the parent reads.
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  pid_t pid;
  int spawned =
      posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end at once. Otherwise read would never see end-of-file, because
  // this process would still hold a writer.
  close(pipe_fds[1]);
  if (spawned == 0) {
    char buffer[512];
    ssize_t n;
    // read returns 0 only once every writer has closed, including any process that inherited the
    // child's standard output.
    while ((n = read(pipe_fds[0], buffer, sizeof(buffer))) != 0) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      run.output.append(buffer, static_cast<size_t>(n));
    }
    int wait_status;
    pid_t waited;
    while ((waited = waitpid(pid, &wait_status, 0)) < 0 && errno == EINTR) {
    }
    // A child ended by a signal leaves status at -1.
    if (waited == pid && WIFEXITED(wait_status)) {
      run.status = WEXITSTATUS(wait_status);
    }
  }
  close(pipe_fds[0]);
  return run;
}

}  // namespace test
}  // namespace firebase
