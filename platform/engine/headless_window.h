#ifndef PLATFORM_ENGINE_HEADLESS_WINDOW_H_
#define PLATFORM_ENGINE_HEADLESS_WINDOW_H_

// The window system of the headless build (Linux): windows that exist only
// as records, with the life cycle and the few calls of Win32 that the host
// and the plugins use, their messages delivered through the main RunLoop.
//
// A top-level window with a title can be found from another process of
// the same user, as FindWindow finds it on Windows: it listens on a local
// socket named after its title in the user's runtime folder. A window found
// that way is a remote handle; showing it, bringing it forward and sending
// it WM_COPYDATA travel over the socket, and the peer's uid is checked on
// every connection. Neither side waits on the other without a limit: a
// window serves at most kMaxWindowPeers connections at a time and drops
// one that stays quiet, and a remote handle gives up on a window that
// does not take its message within kHandOverTimeout.
//
// Thread-safety: PostMessage and IsWindow from any thread; everything else
// on the main thread (the one running RunLoop::Main()).

#include <chrono>
#include <cstddef>
#include <string>

#include "platform/engine/native_window.h"
#include "platform/engine/runtime_directory.h"

namespace headless {

// Connections from other instances a window serves at a time; more wait
// in the socket's queue until one ends.
constexpr size_t kMaxWindowPeers = 32;

// How long a message to a remote window (and the connection to it) may
// take before it is given up.
constexpr std::chrono::seconds kHandOverTimeout(5);

using WindowProc = LRESULT (*)(HWND window, UINT message, WPARAM wparam,
                               LPARAM lparam);

// Creates a window, hidden. A top-level window (no parent) with a non-empty
// title also becomes findable by FindWindow. `user_data` is the caller's.
HWND CreateWindow(const std::string& title, const RECT& bounds, HWND parent,
                  WindowProc proc, void* user_data);

// Sends WM_DESTROY to the window's procedure, destroys its remaining
// children, and forgets it. Also closes a remote handle.
bool DestroyWindow(HWND window);

bool IsWindow(HWND window);
void* GetUserData(HWND window);
HWND GetParent(HWND window);
HWND SetParent(HWND child, HWND parent);
// The top-level window above `window` (itself when it has no parent).
HWND GetRoot(HWND window);

bool MoveWindow(HWND window, const RECT& bounds);
// (0, 0, width, height) of the window.
RECT GetClientRect(HWND window);

// SW_* commands; the window's procedure gets WM_SHOWWINDOW.
bool ShowWindow(HWND window, int command);
bool IsWindowVisible(HWND window);
// Whether the window was last shown maximised or minimised (SW_SHOW*).
int GetShowState(HWND window);
// Makes `window` the focused window (WM_ACTIVATE to its top level).
bool SetForegroundWindow(HWND window);
HWND SetFocus(HWND window);
HWND GetFocus();

// Queues a message for the window's procedure. False when the window does
// not exist (now; it may also go before the message is delivered, which
// then drops it).
bool PostMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Calls the window's procedure now. For a remote handle only WM_COPYDATA
// is carried (its bytes, with lparam a COPYDATASTRUCT*).
LRESULT SendMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// What a procedure does with messages it does not handle: WM_CLOSE
// destroys the window; anything else answers 0.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Ends the main RunLoop with `code`.
void PostQuitMessage(int code);

// A top-level window titled `title` of a running instance of the same
// user (a remote handle), or null when none answers.
HWND FindWindow(const std::string& title);

}  // namespace headless

#endif  // PLATFORM_ENGINE_HEADLESS_WINDOW_H_
