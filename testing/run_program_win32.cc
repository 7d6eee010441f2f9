/*
 * Runs a program through CreateProcessW with its standard output in an anonymous pipe. It reads
 * the pipe until the pipe breaks, waits for the child and takes its exit code.
 */
#include <windows.h>

#include <string>

#include "firebase/util/command_line_argument.h"
#include "firebase/util/native_text.h"
#include "testing/run_program.h"

namespace firebase {
namespace test {

ProgramRun RunProgram(const std::string& program,
                      const std::vector<std::string>& args) {
  ProgramRun run;
  std::wstring path = Utf8ToNative(program);
  // CreateProcessW takes a single string that the child splits again, so every part is quoted, the
  // program included.
  std::wstring command_line = QuoteCommandLineArgument(path);
  for (const std::string& arg : args) {
    command_line += L" " + QuoteCommandLineArgument(Utf8ToNative(arg));
  }

  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  // The inherit attribute makes both ends inheritable, and the next line takes that back from the
  // read end.
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return run;
  // Only the child's end is inherited.
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = write_end;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process = {};
  BOOL started =
      CreateProcessW(path.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                     0, nullptr, nullptr, &startup, &process);
  // Closing the parent's write end makes ReadFile fail or read 0 once the child and its heirs
  // close theirs, which ends the loop.
  CloseHandle(write_end);
  if (started) {
    char buffer[512];
    DWORD n = 0;
    while (ReadFile(read_end, buffer, sizeof(buffer), &n, nullptr) && n > 0) {
      run.output.append(buffer, n);
    }
    // The wait comes after the pipe is drained, so a child blocked on a full pipe cannot deadlock
    // against it.
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) {
      // An exit code above INT_MAX becomes negative here.
      run.status = static_cast<int>(code);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(read_end);
  // Text mode on Windows writes CRLF; callers compare lines.
  std::erase(run.output, '\r');
  return run;
}

}  // namespace test
}  // namespace firebase
