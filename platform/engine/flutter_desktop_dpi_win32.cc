/*
 * Returns a monitor's effective dpi from shcore's GetDpiForMonitor when that library and function
 * are present. Otherwise it falls back to the screen's horizontal dpi, and to 96 when even that is
 * unavailable.
 */
#include "platform/engine/flutter_desktop_dpi_win32.h"

namespace {

// shcore's GetDpiForMonitor (Windows 8.1 and later), looked up at run time.
using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI

}  // namespace

UINT FlutterDesktopGetDpiForMonitor(HMONITOR monitor) {
  // The library is loaded for each call and freed before the result is used.
  HMODULE shcore = LoadLibraryW(L"shcore.dll");
  if (shcore != nullptr) {
    auto get_dpi = reinterpret_cast<GetDpiForMonitorFunction>(
        reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
    UINT dpi_x = 0;
    UINT dpi_y = 0;
    HRESULT result = get_dpi != nullptr
                         ? get_dpi(monitor, kEffectiveDpi, &dpi_x, &dpi_y)
                         : E_NOTIMPL;
    FreeLibrary(shcore);
    // A zero dpi counts as failure and falls through to the screen device context.
    if (SUCCEEDED(result) && dpi_x != 0) return dpi_x;
  }
  HDC screen = GetDC(nullptr);
  int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}
