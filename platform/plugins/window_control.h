#ifndef PLATFORM_PLUGINS_WINDOW_CONTROL_H_
#define PLATFORM_PLUGINS_WINDOW_CONTROL_H_

#include <string>
#include <vector>

#include "platform/engine/native_window.h"

// What the window-manager and protocol-handler stand-ins do to windows and
// launches; one implementation per window system.
//
// Thread-safety: main thread only.
namespace window_control {

// The top-level window above the view `view`.
HWND TopLevel(HWND view);
void Show(HWND window);
void Focus(HWND window);
bool IsVisible(HWND window);
// Asks the window to close, as its close box does; it goes after the
// current message.
void Close(HWND window);

// This process's launch: its arguments without the program name.
std::vector<std::string> LaunchArguments();
// Sends `bytes` tagged `tag` to `window` (WM_COPYDATA), possibly in another
// process.
void SendCopyData(HWND window, uintptr_t tag, const std::string& bytes);

}  // namespace window_control

#endif  // PLATFORM_PLUGINS_WINDOW_CONTROL_H_
