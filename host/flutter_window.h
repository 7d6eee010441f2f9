#ifndef HOST_FLUTTER_WINDOW_H_
#define HOST_FLUTTER_WINDOW_H_

#include <memory>

#include "host/win32_window.h"
#include "platform/flutter/dart_project.h"
#include "platform/flutter/flutter_view_controller.h"

// The top-level window that hosts the engine: creating it starts the
// engine with the project, registers the plugins and attaches the view as
// the only child; destroying it shuts the engine (and the plugins) down.
//
// Thread-safety: main thread only.
class FlutterWindow : public Win32Window {
 public:
  explicit FlutterWindow(const flutter::DartProject& project);
  ~FlutterWindow() override;

 protected:
  bool OnCreate() override;
  void OnDestroy() override;
  LRESULT MessageHandler(HWND window, UINT const message, WPARAM const wparam,
                         LPARAM const lparam) noexcept override;

 private:
  flutter::DartProject project_;
  std::unique_ptr<flutter::FlutterViewController> flutter_controller_;
};

#endif  // HOST_FLUTTER_WINDOW_H_
