#include <fstream>
#include <iterator>

#include "platform/engine/headless_window.h"
#include "platform/plugins/window_control.h"

namespace window_control {

HWND TopLevel(HWND view) { return headless::GetRoot(view); }

void Show(HWND window) {
  headless::ShowWindow(window, SW_SHOW);
  headless::SetForegroundWindow(window);
}

void Focus(HWND window) { headless::SetForegroundWindow(window); }

bool IsVisible(HWND window) { return headless::IsWindowVisible(window); }

void Close(HWND window) { headless::PostMessage(window, WM_CLOSE, 0, 0); }

std::vector<std::string> LaunchArguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(file)),
                  std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    arguments.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return arguments;
}

void SendCopyData(HWND window, uintptr_t tag, const std::string& bytes) {
  COPYDATASTRUCT copy{tag, static_cast<uint32_t>(bytes.size()),
                      const_cast<char*>(bytes.data())};
  headless::SendMessage(window, WM_COPYDATA, 0,
                        reinterpret_cast<LPARAM>(&copy));
}

}  // namespace window_control
