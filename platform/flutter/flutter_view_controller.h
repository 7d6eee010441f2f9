#ifndef PLATFORM_FLUTTER_FLUTTER_VIEW_CONTROLLER_H_
#define PLATFORM_FLUTTER_FLUTTER_VIEW_CONTROLLER_H_

#include <memory>
#include <optional>

#include "platform/engine/flutter_desktop_engine.h"
#include "platform/flutter/dart_project.h"
#include "platform/flutter/flutter_engine.h"
#include "platform/flutter/flutter_view.h"

namespace flutter {

// A view of an engine running `project`. When the engine or the view cannot
// be made, prints "Failed to create view controller." on standard error
// and engine() and view() are null. Destroying the controller shuts the
// engine down (the plugins go with its registrars).
//
// Thread-safety: platform thread only.
class FlutterViewController {
 public:
  FlutterViewController(int width, int height, const DartProject& project);
  ~FlutterViewController();

  FlutterViewController(const FlutterViewController&) = delete;
  FlutterViewController& operator=(const FlutterViewController&) = delete;

  FlutterEngine* engine() const { return engine_.get(); }
  FlutterView* view() const { return view_.get(); }

  void ForceRedraw();

  // The engine's (and the plugins') answer to a top-level window message,
  // or nothing when none of them handled it.
  std::optional<LRESULT> HandleTopLevelWindowProc(HWND hwnd, UINT message,
                                                  WPARAM wparam, LPARAM lparam);

 private:
  FlutterDesktopViewControllerRef controller_ = nullptr;
  std::unique_ptr<FlutterEngine> engine_;
  std::unique_ptr<FlutterView> view_;
};

}  // namespace flutter

#endif  // PLATFORM_FLUTTER_FLUTTER_VIEW_CONTROLLER_H_
