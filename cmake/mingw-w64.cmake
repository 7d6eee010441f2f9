# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (posix thread
# model, which std::thread and std::mutex need). Everything mingw-specific
# lives here, so that the project's own CMake files configure unchanged
# with MSVC on Windows.
#
# Libraries come from the mingw sysroot (zlib) and from the cache that
# scripts/cross-deps fills (libcurl with Schannel, FlatBuffers, GoogleTest);
# programs (flatc) come from the build machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)

# The cache of cross-built dependencies (see scripts/cross-deps).
if(NOT MARROWSTANZA_CROSS_PREFIX)
  set(MARROWSTANZA_CROSS_PREFIX
      "${CMAKE_CURRENT_LIST_DIR}/../build/cross-deps/prefix")
endif()
get_filename_component(MARROWSTANZA_CROSS_PREFIX
                       "${MARROWSTANZA_CROSS_PREFIX}" ABSOLUTE)
set(MARROWSTANZA_CROSS_PREFIX "${MARROWSTANZA_CROSS_PREFIX}" CACHE PATH
    "Prefix of the cross-built dependencies")
# try_compile projects see the toolchain file again; keep the prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MARROWSTANZA_CROSS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE} "${MARROWSTANZA_CROSS_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs and DLLs carry their C and C++ runtimes (libgcc, libstdc++,
# winpthread): nothing to ship beside them, and Wine needs no extra DLLs.
# A DLL exports its own functions only, never those of the static
# runtimes and archives it carries (which every program has a copy of).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -Wl,--exclude-libs,ALL")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -Wl,--exclude-libs,ALL")

# Tests run under Wine on the build machine.
find_program(MARROWSTANZA_WINE NAMES wine64 wine
             PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(MARROWSTANZA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${MARROWSTANZA_WINE}")
endif()

# zlib from the mingw sysroot as a static archive, not its DLL.
set(ZLIB_USE_STATIC_LIBS ON)
