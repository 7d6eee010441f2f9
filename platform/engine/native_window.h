#ifndef PLATFORM_ENGINE_NATIVE_WINDOW_H_
#define PLATFORM_ENGINE_NATIVE_WINDOW_H_

// The window-system types of the engine's C API and of the host's top-level
// window: the Win32 ones on Windows; elsewhere the same names over the
// headless window system (headless_window.h), so that the code written
// against them (the view host, the plugins) is shared.
#if defined(_WIN32)
#include <windows.h>
#else
#include "platform/engine/native_window_posix.h"
#endif

#endif  // PLATFORM_ENGINE_NATIVE_WINDOW_H_
