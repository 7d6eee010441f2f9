#ifndef HOST_HOST_PROCESS_H_
#define HOST_HOST_PROCESS_H_

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace host_testing {

// A run of the host executable for end-to-end tests: started with its own
// arguments and environment additions, its standard output and error
// captured in files.
//
// Thread-safety: one owner.
class HostProcess {
 public:
  // Starts `executable` with `arguments`; `environment` adds to (or
  // replaces in) the test's own. The process is killed on destruction if
  // it still runs.
  HostProcess(const std::string& executable,
              const std::vector<std::string>& arguments,
              const std::map<std::string, std::string>& environment,
              const std::string& output_prefix);
  ~HostProcess();

  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  void Signal(int signal_number);

  // The exit code once it ended (-signal when a signal ended it), or
  // nothing when it still runs after `timeout`.
  std::optional<int> Wait(std::chrono::milliseconds timeout);

  std::string Output() const;  // standard output so far
  std::string Errors() const;  // standard error so far

 private:
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
  std::string output_path_;
  std::string errors_path_;
};

}  // namespace host_testing

#endif  // HOST_HOST_PROCESS_H_
