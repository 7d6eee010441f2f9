// Another program that registers the top-level window's class name and
// opens a window titled as its first argument: the tests check that such a
// window is never taken for a running instance. Signals the named event
// "MarrowstanzaForeignWindowReady" once the window exists; ends when the
// window is closed.
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

namespace {

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam,
                           LPARAM lparam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count < 2) return 2;
  WNDCLASSW window_class = {};
  window_class.lpszClassName = L"FLUTTER_RUNNER_WIN32_WINDOW";
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpfnWndProc = Procedure;
  if (RegisterClassW(&window_class) == 0) return 3;
  HWND window = CreateWindowExW(0, window_class.lpszClassName, arguments[1],
                                WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                nullptr, window_class.hInstance, nullptr);
  LocalFree(arguments);
  if (window == nullptr) return 4;
  HANDLE ready =
      OpenEventW(EVENT_MODIFY_STATE, FALSE, L"MarrowstanzaForeignWindowReady");
  if (ready != nullptr) {
    SetEvent(ready);
    CloseHandle(ready);
  }
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
