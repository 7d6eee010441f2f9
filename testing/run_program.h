#ifndef TESTING_RUN_PROGRAM_H_
#define TESTING_RUN_PROGRAM_H_

#include <string>
#include <vector>

namespace firebase {
namespace test {

// How a program run to its end went.
struct ProgramRun {
  int status = -1;     // Its exit code; -1 when it did not start or end.
  std::string output;  // What it wrote to standard output.
};

// Runs `program` with `args` (no shell: each argument reaches it as it
// stands) in this process's environment, collects its standard output and
// waits for it to end. Its standard error is this process's.
//
// Thread-safety: safe to call from any thread.
ProgramRun RunProgram(const std::string& program,
                      const std::vector<std::string>& args);

}  // namespace test
}  // namespace firebase

#endif  // TESTING_RUN_PROGRAM_H_
