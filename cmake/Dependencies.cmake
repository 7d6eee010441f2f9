# Every dependency comes from the system (Debian packages, installed by
# scripts/setup).
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
find_package(CURL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(FlatBuffers REQUIRED CONFIG)
find_program(FLATC_EXECUTABLE flatc REQUIRED)
# Generates the bridges' channel code (tools/generate_channels.py).
find_package(Python3 REQUIRED COMPONENTS Interpreter)

if(NOT WIN32)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
endif()

if(MARROWSTANZA_TESTS)
  find_package(GTest REQUIRED CONFIG)
  include(GoogleTest)
endif()
# cpp-httplib (header only) serves the local test servers.
find_path(HTTPLIB_INCLUDE_DIR httplib.h REQUIRED)
if(MARROWSTANZA_BENCH)
  find_package(benchmark REQUIRED CONFIG)
endif()

# The FlatBuffers runtime: the static archive where there is one, so that
# the programs do not depend on the shared library at run time.
if(TARGET flatbuffers::flatbuffers)
  set(MARROWSTANZA_FLATBUFFERS flatbuffers::flatbuffers)
else()
  set(MARROWSTANZA_FLATBUFFERS flatbuffers::flatbuffers_shared)
endif()
