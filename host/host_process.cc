/*
 * Starts a child process for tests with standard output and error sent to two files named from
 * `output_prefix`, and its environment set to the parent's own merged with `environment`. Wait
 * polls the child until a deadline and keeps its exit code. Signal and the destructor act only
 * while no exit code is kept. Output and Errors re-read the files on each call, so they can be
 * called while the child still runs.
 */
#include "host/host_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace host_testing {

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

HostProcess::HostProcess(const std::string& executable,
                         const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment,
                         const std::string& output_prefix)
    : output_path_(output_prefix + ".out"),
      errors_path_(output_prefix + ".err") {
  // The parent's variables go in first so that `environment` replaces any with the same name; an
  // entry without '=' is skipped.
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    size_t equals = text.find('=');
    if (equals != std::string::npos) {
      variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
  }
  for (const auto& [name, value] : environment) variables[name] = value;
  std::vector<std::string> env_text;
  for (const auto& [name, value] : variables) {
    env_text.push_back(name + "=" + value);
  }
  std::vector<char*> envp;
  // envp and argv point into env_text and argv_text, which must stay unchanged until execve.
  for (std::string& text : env_text) envp.push_back(text.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_text = {executable};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& text : argv_text) argv.push_back(text.data());
  argv.push_back(nullptr);

  int out = open(output_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int err = open(errors_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out, 1);
    dup2(err, 2);
    execve(executable.c_str(), argv.data(), envp.data());
    // Exit code 127 tells the caller the exec failed; Wait reports it as 127.
    _exit(127);
  }
  // The child keeps its own copies of out and err, so the parent closes its copies.
  close(out);
  close(err);
}

HostProcess::~HostProcess() {
  if (pid_ > 0 && !exit_code_) {
    kill(pid_, SIGKILL);
    // Reaps the killed child.
    Wait(std::chrono::seconds(10));
  }
}

void HostProcess::Signal(int signal_number) {
  if (pid_ > 0 && !exit_code_) kill(pid_, signal_number);
}

std::optional<int> HostProcess::Wait(std::chrono::milliseconds timeout) {
  if (exit_code_ || pid_ <= 0) return exit_code_;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // A child ended by SIGKILL (9) gives -9.
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      return exit_code_;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string HostProcess::Output() const { return ReadFile(output_path_); }
std::string HostProcess::Errors() const { return ReadFile(errors_path_); }

}  // namespace host_testing
