# What every Windows build needs, whichever the compiler (MSVC on Windows,
# mingw-w64 when cross-compiling; its own flags live in mingw-w64.cmake).
if(NOT WIN32)
  return()
endif()

# Wide-character Win32 calls by default, no min/max macros in the way of
# std::min, the lean windows.h (so that winsock2.h can follow it), and the
# Windows 10 interfaces (per-monitor DPI).
add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN
                        _WIN32_WINNT=0x0A00 WINVER=0x0A00)

# Programs and DLLs side by side, as they are shipped: the executable finds
# the engine and the plugin libraries beside it, and so do the tests.
if(NOT CMAKE_RUNTIME_OUTPUT_DIRECTORY)
  set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
endif()

# DLLs are named as Windows names them (window_manager_plugin.dll), without
# the "lib" that mingw would put in front.
set(CMAKE_SHARED_LIBRARY_PREFIX "")
