#ifndef PLATFORM_ENGINE_NATIVE_WINDOW_POSIX_H_
#define PLATFORM_ENGINE_NATIVE_WINDOW_POSIX_H_

// The Win32 window types and message numbers that the shared host and
// plugin code uses, for the headless window system of the other systems.
// Include native_window.h, not this file.

#include <stdint.h>

typedef struct HeadlessWindow* HWND;
typedef unsigned int UINT;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;

typedef struct tagRECT {
  long left;
  long top;
  long right;
  long bottom;
} RECT;

// A block of bytes handed to another instance's window (WM_COPYDATA).
typedef struct tagCOPYDATASTRUCT {
  uintptr_t dwData;
  uint32_t cbData;
  void* lpData;
} COPYDATASTRUCT;

#ifndef CALLBACK
#define CALLBACK
#endif

// Message numbers as Win32 has them, for the messages the headless window
// system sends.
#define WM_DESTROY 0x0002
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_CLOSE 0x0010
#define WM_SHOWWINDOW 0x0018
#define WM_FONTCHANGE 0x001D
#define WM_COPYDATA 0x004A
#define WM_DPICHANGED 0x02E0
#define WM_DWMCOLORIZATIONCOLORCHANGED 0x0320

// Show commands.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_SHOW 5
#define SW_RESTORE 9

#endif  // PLATFORM_ENGINE_NATIVE_WINDOW_POSIX_H_
