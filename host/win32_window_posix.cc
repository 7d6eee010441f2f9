// The top-level window of the headless build: a window of the headless
// window system with the life cycle of the Win32 one. There is no monitor,
// so the scale factor is 1 and the theme changes nothing.
#include "host/win32_window.h"
#include "platform/engine/headless_window.h"
#include "platform/plugins/protocol_handler_windows_plugin.h"

namespace {

// Counts live Win32Window objects; in this file only the constructor and destructor change it.
int g_active_window_count = 0;

}  // namespace

Win32Window::Win32Window() { ++g_active_window_count; }

// Destroy runs from the base destructor, so its OnDestroy call reaches Win32Window::OnDestroy, not
// a subclass's override.
Win32Window::~Win32Window() {
  --g_active_window_count;
  Destroy();
}

bool Win32Window::Create(const std::string& title, const Point& origin,
                         const Size& size) {
  // A running instance with this title wins: Create returns false without making a window and
  // without calling OnCreate.
  if (ActivateRunningInstance(title)) return false;
  // Destroying first lets a second Create on the same object replace its earlier window.
  Destroy();
  // With no monitor the bounds stay in logical pixels as given: origin {10, 10} and size {320,
  // 200} give {10, 10, 330, 210}.
  RECT bounds{static_cast<long>(origin.x), static_cast<long>(origin.y),
              static_cast<long>(origin.x + size.width),
              static_cast<long>(origin.y + size.height)};
  // Passing this lets WndProc find the object again through the window's user data.
  window_handle_ =
      headless::CreateWindow(title, bounds, nullptr, &WndProc, this);
  if (window_handle_ == nullptr) return false;
  UpdateTheme(window_handle_);
  return OnCreate();
}

bool Win32Window::ActivateRunningInstance(const std::string& title) {
  HWND running = headless::FindWindow(title);
  if (running == nullptr) return false;
  DispatchToProtocolHandler(running);
  // The running instance restores itself when minimised and keeps a
  // maximised window maximised.
  headless::ShowWindow(running, SW_RESTORE);
  headless::SetForegroundWindow(running);
  headless::DestroyWindow(running);  // closes the connection
  return true;
}

LRESULT CALLBACK Win32Window::WndProc(HWND const window, UINT const message,
                                      WPARAM const wparam,
                                      LPARAM const lparam) noexcept {
  if (Win32Window* that = GetThisFromHandle(window)) {
    return that->MessageHandler(window, message, wparam, lparam);
  }
  return headless::DefWindowProc(window, message, wparam, lparam);
}

LRESULT Win32Window::MessageHandler(HWND window, UINT const message,
                                    WPARAM const wparam,
                                    LPARAM const lparam) noexcept {
  switch (message) {
    case WM_DESTROY:
      // The handle is cleared first, so the Destroy below does not destroy a window that is
      // already going; OnDestroy still runs.
      window_handle_ = nullptr;
      Destroy();
      if (quit_on_close_) headless::PostQuitMessage(0);
      return 0;
    case WM_SIZE:
      if (child_content_ != nullptr) {
        headless::MoveWindow(child_content_, GetClientArea());
      }
      return 0;
    case WM_ACTIVATE:
      if (child_content_ != nullptr) headless::SetFocus(child_content_);
      return 0;
  }
  return headless::DefWindowProc(window_handle_, message, wparam, lparam);
}

void Win32Window::Destroy() {
  OnDestroy();
  // The handle is cleared before DestroyWindow, so a WM_DESTROY arriving during that call finds it
  // null and does not destroy the window twice.
  if (window_handle_ != nullptr) {
    HWND window = window_handle_;
    window_handle_ = nullptr;
    headless::DestroyWindow(window);
  }
}

Win32Window* Win32Window::GetThisFromHandle(HWND const window) noexcept {
  return static_cast<Win32Window*>(headless::GetUserData(window));
}

// Needs a created window. Later WM_SIZE and WM_ACTIVATE messages keep the child sized to the
// client area and focused.
void Win32Window::SetChildContent(HWND content) {
  child_content_ = content;
  headless::SetParent(content, window_handle_);
  headless::MoveWindow(content, GetClientArea());
  headless::SetFocus(content);
}

RECT Win32Window::GetClientArea() const {
  return headless::GetClientRect(window_handle_);
}

bool Win32Window::OnCreate() { return true; }

void Win32Window::OnDestroy() {}

void Win32Window::UpdateTheme(HWND const) {}
