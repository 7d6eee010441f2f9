#ifndef HOST_WIN32_WINDOW_H_
#define HOST_WIN32_WINDOW_H_

#include <string>

#include "platform/engine/native_window.h"

// The program's top-level window: hosts exactly one child (the engine's
// view), passes its size and focus on to it, and can end the message loop
// when it is destroyed. It also carries the single-instance hand-over:
// before it creates a window it looks for the window of an instance that is
// already running and brings that one forward instead.
//
// One implementation per window system: win32_window_win32.cc (a Win32
// window), win32_window_posix.cc (a headless window of the same life cycle,
// whose message loop is the main run loop).
//
// Thread-safety: main thread only; the message handler is entered only from
// that thread's message dispatch.
class Win32Window {
 public:
  struct Point {
    unsigned int x;
    unsigned int y;
    Point(unsigned int x, unsigned int y) : x(x), y(y) {}
  };

  struct Size {
    unsigned int width;
    unsigned int height;
    Size(unsigned int width, unsigned int height)
        : width(width), height(height) {}
  };

  Win32Window();
  virtual ~Win32Window();

  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // Creates the window, hidden, titled `title` (UTF-8), at `origin` with
  // `size` in logical pixels (96 dpi units), then runs OnCreate. False
  // when a running instance's window was brought forward instead, when the
  // window system refused, or when OnCreate failed.
  bool Create(const std::string& title, const Point& origin, const Size& size);

  // Finds the window of a running instance titled `title`, hands it this
  // launch (the protocol-handler plugin's DispatchToProtocolHandler) and
  // brings it forward. False when there is none.
  static bool ActivateRunningInstance(const std::string& title);

  // Takes the window down (runs OnDestroy); also run by the destructor.
  void Destroy();

  // Makes `content` the child that fills the client area and has the focus.
  void SetChildContent(HWND content);

  HWND GetHandle() const { return window_handle_; }

  // When true, destroying the window ends the message loop.
  void SetQuitOnClose(bool quit_on_close) { quit_on_close_ = quit_on_close; }

  RECT GetClientArea() const;

 protected:
  // Handles the window's messages; the base handles WM_DESTROY (and, on
  // Windows, size, activation, dpi and theme changes) and hands the rest to
  // the window system's default processing.
  virtual LRESULT MessageHandler(HWND window, UINT const message,
                                 WPARAM const wparam,
                                 LPARAM const lparam) noexcept;

  // Called by Create once the window exists; false fails the creation.
  virtual bool OnCreate();

  // Called by Destroy, before the window goes.
  virtual void OnDestroy();

 private:
  // The window procedure the window system calls; routes each message to
  // the object's MessageHandler.
  static LRESULT CALLBACK WndProc(HWND const window, UINT const message,
                                  WPARAM const wparam,
                                  LPARAM const lparam) noexcept;

  static Win32Window* GetThisFromHandle(HWND const window) noexcept;

  // Follows the system's light or dark theme in the title bar (Windows).
  static void UpdateTheme(HWND const window);

  bool quit_on_close_ = false;
  HWND window_handle_ = nullptr;
  HWND child_content_ = nullptr;
};

#endif  // HOST_WIN32_WINDOW_H_
