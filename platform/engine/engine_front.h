#ifndef PLATFORM_ENGINE_ENGINE_FRONT_H_
#define PLATFORM_ENGINE_ENGINE_FRONT_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/native_window.h"

namespace flutter_engine {

// What the engine needs of the window system; one implementation per OS
// (engine_front_posix.cc: the main RunLoop and a headless view that writes
// its text to standard output; engine_front_win32.cc: messages posted to a
// view window that paints it).
//
// Thread-safety: PostToPlatformThread from any thread; the rest on the
// platform thread.
class EngineFront {
 public:
  static std::unique_ptr<EngineFront> Create();
  virtual ~EngineFront() = default;

  // Runs `task` on the platform thread, inside its message loop.
  virtual void PostToPlatformThread(std::function<void()> task) = 0;

  // The view's window, `width` × `height`, not yet a child of anything.
  virtual HWND CreateView(int width, int height) = 0;
  virtual void DestroyView(HWND view) = 0;

  // Draws a frame: `lines` is the view's text, `added` the lines new since
  // the last frame.
  virtual void Present(HWND view, const std::vector<std::string>& lines,
                       const std::vector<std::string>& added) = 0;
};

}  // namespace flutter_engine

#endif  // PLATFORM_ENGINE_ENGINE_FRONT_H_
