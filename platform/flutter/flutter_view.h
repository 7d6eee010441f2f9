#ifndef PLATFORM_FLUTTER_FLUTTER_VIEW_H_
#define PLATFORM_FLUTTER_FLUTTER_VIEW_H_

#include "platform/engine/flutter_desktop_engine.h"

namespace flutter {

// The engine's view, as a native window.
//
// Thread-safety: platform thread only.
class FlutterView {
 public:
  explicit FlutterView(FlutterDesktopViewRef view) : view_(view) {}

  HWND GetNativeWindow() const { return FlutterDesktopViewGetHWND(view_); }

 private:
  FlutterDesktopViewRef view_;
};

}  // namespace flutter

#endif  // PLATFORM_FLUTTER_FLUTTER_VIEW_H_
