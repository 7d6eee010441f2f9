#include <windows.h>
// windows.h first.
#include <shellapi.h>

#include "firebase/browser/system_browser.h"
#include "firebase/util/command_line_argument.h"
#include "firebase/util/native_text.h"

namespace firebase {
namespace browser {

bool OpenInBrowser(const std::vector<std::string>& program,
                   const std::string& url, std::string* error) {
  NativeString wide_url = Utf8ToNative(url, error);
  if (wide_url.empty()) return false;
  // Neither way passes handles on: ShellExecuteW hands the URL to its
  // handler, and CreateProcessW below is told not to inherit.
  if (program.empty()) {
    HINSTANCE result = ShellExecuteW(nullptr, L"open", wide_url.c_str(),
                                     nullptr, nullptr, SW_SHOWNORMAL);
    if (reinterpret_cast<INT_PTR>(result) > 32) return true;
    *error = "ShellExecuteW failed with " +
             std::to_string(reinterpret_cast<INT_PTR>(result));
    return false;
  }
  std::wstring command_line;
  for (const std::string& arg : program) {
    NativeString wide = Utf8ToNative(arg, error);
    if (wide.empty()) return false;
    command_line += QuoteCommandLineArgument(wide) + L" ";
  }
  command_line += QuoteCommandLineArgument(wide_url);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // The first element names the program and is looked up on PATH. No
  // handle of this process is inherited (bInheritHandles FALSE).
  if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE,
                      CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process)) {
    *error = "'" + program[0] + "' could not be started (error " +
             std::to_string(GetLastError()) + ")";
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace browser
}  // namespace firebase
