/*
 * Implements window_control with Win32 calls. Window operations go straight to user32, launch
 * arguments come from the process command line converted to UTF-8, and copy data is sent with a
 * bounded wait.
 */
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include "platform/plugins/window_control.h"

namespace window_control {

namespace {

// How long a launch waits for the running instance to take it; a hung
// instance must not hang the launch too.
constexpr UINT kCopyDataTimeoutMs = 5000;

std::string Utf8(const wchar_t* text) {
  int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1,
                                   nullptr, 0, nullptr, nullptr);
  // With -1 the returned length counts the terminating NUL, so 1 means an empty argument. 0 means
  // the conversion failed, which WC_ERR_INVALID_CHARS causes on an unpaired surrogate; both cases
  // give an empty string.
  if (length <= 1) return std::string();
  std::string utf8(static_cast<size_t>(length - 1), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, utf8.data(),
                      length, nullptr, nullptr);
  return utf8;
}

}  // namespace

HWND TopLevel(HWND view) { return GetAncestor(view, GA_ROOT); }

void Show(HWND window) {
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
}

void Focus(HWND window) { SetForegroundWindow(window); }

bool IsVisible(HWND window) { return IsWindowVisible(window) != FALSE; }

void Close(HWND window) { PostMessageW(window, WM_CLOSE, 0, 0); }

std::vector<std::string> LaunchArguments() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> result;
  if (arguments == nullptr) return result;
  for (int i = 1; i < count; ++i) result.push_back(Utf8(arguments[i]));
  LocalFree(arguments);
  return result;
}

void SendCopyData(HWND window, uintptr_t tag, const std::string& bytes) {
  COPYDATASTRUCT copy = {};
  copy.dwData = tag;
  copy.cbData = static_cast<DWORD>(bytes.size());
  copy.lpData = const_cast<char*>(bytes.data());
  DWORD_PTR result = 0;
  // The call is synchronous, so `bytes` stays alive while the receiver reads it. SMTO_ABORTIFHUNG
  // gives up at once on a hung window, and the result is ignored.
  SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy),
                      SMTO_ABORTIFHUNG | SMTO_BLOCK, kCopyDataTimeoutMs,
                      &result);
}

}  // namespace window_control
