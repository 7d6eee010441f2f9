/*
 * Implements EngineFront where there is no real window system. Tasks go to the main RunLoop, and
 * the view is a headless window that leaves every message to the default handling. Presenting a
 * frame only prints the newly added lines to standard output.
 */
#include <cstdio>

#include "platform/engine/engine_front.h"
#include "platform/engine/headless_window.h"
#include "platform/engine/run_loop.h"

namespace flutter_engine {
namespace {

LRESULT ViewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return headless::DefWindowProc(window, message, wparam, lparam);
}

class PosixFront : public EngineFront {
 public:
  void PostToPlatformThread(std::function<void()> task) override {
    RunLoop::Main()->Post(std::move(task));
  }

  HWND CreateView(int width, int height) override {
    // The window sits at the origin with no parent.
    return headless::CreateWindow("", RECT{0, 0, width, height}, nullptr,
                                  &ViewProc, nullptr);
  }

  void DestroyView(HWND view) override { headless::DestroyWindow(view); }

  // The headless view is the terminal: new lines go to standard output.
  void Present(HWND, const std::vector<std::string>&,
               const std::vector<std::string>& added) override {
    for (const std::string& line : added) std::printf("%s\n", line.c_str());
    // The flush after each frame keeps output in order even when stdout is buffered, for example
    // when it is piped.
    std::fflush(stdout);
  }
};

}  // namespace

std::unique_ptr<EngineFront> EngineFront::Create() {
  return std::make_unique<PosixFront>();
}

}  // namespace flutter_engine
