// The engine's answer to the monitor DPI question of the Win32 host.
#ifndef PLATFORM_ENGINE_FLUTTER_DESKTOP_DPI_WIN32_H_
#define PLATFORM_ENGINE_FLUTTER_DESKTOP_DPI_WIN32_H_

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

// The dpi of `monitor` (96 means a scale of 1); the system dpi when the
// system cannot tell per monitor.
UINT FlutterDesktopGetDpiForMonitor(HMONITOR monitor);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // PLATFORM_ENGINE_FLUTTER_DESKTOP_DPI_WIN32_H_
