/*
 * Builds a FlutterEngine, passes its handle to FlutterDesktopViewControllerCreate, which takes it
 * over, and wraps the resulting view; ForceRedraw and HandleTopLevelWindowProc forward to the
 * controller handle and do nothing once creation failed.
 */
#include "platform/flutter/flutter_view_controller.h"

#include <iostream>

namespace flutter {

FlutterViewController::FlutterViewController(int width, int height,
                                             const DartProject& project) {
  engine_ = std::make_unique<FlutterEngine>(project);
  // An invalid engine skips creation, leaving controller_ null and taking the failure path below.
  if (engine_->valid()) {
    controller_ = FlutterDesktopViewControllerCreate(
        width, height, engine_->RelinquishEngine());
  }
  if (controller_ == nullptr) {
    std::cerr << "Failed to create view controller." << std::endl;
    // The engine went with the failed creation.
    engine_->engine_ = nullptr;
    engine_.reset();
    return;
  }
  view_ = std::make_unique<FlutterView>(
      FlutterDesktopViewControllerGetView(controller_));
}

FlutterViewController::~FlutterViewController() {
  // After a failed construction there is neither controller nor engine wrapper, so nothing is torn
  // down.
  if (controller_ != nullptr) {
    // The engine's wrapper lets go of the messenger first; the engine goes
    // with the controller.
    if (engine_) engine_->ShutDown();
    FlutterDesktopViewControllerDestroy(controller_);
  }
}

void FlutterViewController::ForceRedraw() {
  if (controller_ != nullptr)
    FlutterDesktopViewControllerForceRedraw(controller_);
}

std::optional<LRESULT> FlutterViewController::HandleTopLevelWindowProc(
    HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (controller_ == nullptr) return std::nullopt;
  // Filled in by the engine only when it reports the message as handled.
  LRESULT result = 0;
  if (!FlutterDesktopViewControllerHandleTopLevelWindowProc(
          controller_, hwnd, message, wparam, lparam, &result)) {
    return std::nullopt;
  }
  return result;
}

}  // namespace flutter
