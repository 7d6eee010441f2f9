/*
 * Hosts the engine's view in the top-level window: creation sizes the view controller to the
 * client area, registers plugins and embeds the view; teardown releases the controller before the
 * base window's own; messages reach the controller before the base handler.
 */
#include "host/flutter_window.h"

#include "host/plugin_registrant.h"

FlutterWindow::FlutterWindow(const flutter::DartProject& project)
    : project_(project) {}

FlutterWindow::~FlutterWindow() { flutter_controller_.reset(); }

bool FlutterWindow::OnCreate() {
  if (!Win32Window::OnCreate()) return false;
  RECT frame = GetClientArea();
  flutter_controller_ = std::make_unique<flutter::FlutterViewController>(
      frame.right - frame.left, frame.bottom - frame.top, project_);
  // Either one missing means the engine or its view did not start, which is reported as a failed
  // creation.
  if (!flutter_controller_->engine() || !flutter_controller_->view()) {
    return false;
  }
  RegisterPlugins(flutter_controller_->engine());
  SetChildContent(flutter_controller_->view()->GetNativeWindow());
  // The window stays hidden after the first frame: showing it is left to
  // what runs inside (the window-manager plugin, on the interface's call).
  flutter_controller_->engine()->SetNextFrameCallback([] {});
  flutter_controller_->ForceRedraw();
  return true;
}

void FlutterWindow::OnDestroy() {
  // The controller goes before the base class's own teardown runs.
  flutter_controller_.reset();
  Win32Window::OnDestroy();
}

LRESULT FlutterWindow::MessageHandler(HWND hwnd, UINT const message,
                                      WPARAM const wparam,
                                      LPARAM const lparam) noexcept {
  if (flutter_controller_) {
    std::optional<LRESULT> result =
        flutter_controller_->HandleTopLevelWindowProc(hwnd, message, wparam,
                                                      lparam);
    // A message the controller handled returns its result and skips the rest, the font reload
    // included.
    if (result) return *result;
  }
  if (message == WM_FONTCHANGE && flutter_controller_) {
    flutter_controller_->engine()->ReloadSystemFonts();
  }
  return Win32Window::MessageHandler(hwnd, message, wparam, lparam);
}
