// What the Win32 top-level window calls in other libraries: the engine's
// monitor DPI and the protocol-handler plugin's hand-over of a launch.
#ifndef HOST_WIN32_WINDOW_IMPORTS_WIN32_H_
#define HOST_WIN32_WINDOW_IMPORTS_WIN32_H_

#include <windows.h>

#include "platform/engine/flutter_desktop_dpi_win32.h"
#include "platform/plugins/protocol_handler_windows_plugin.h"

#endif  // HOST_WIN32_WINDOW_IMPORTS_WIN32_H_
