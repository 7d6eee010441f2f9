# What `cmake --install` lays out: the app as a folder that runs from
# wherever it is put, the same shape as a run folder of the build tree:
#
#   <prefix>/Marrowstanza[.exe]      the executable
#   <prefix>/<engine and plugins>    the libraries it loads, beside it
#   <prefix>/data/                   flutter_assets/, icudtl.dat, app.so
#
# Nothing in it names the build tree: on Linux every library is found
# through $ORIGIN (the executable's own folder) or on the system, on
# Windows beside the executable (the C and C++ runtimes, libcurl, zlib and
# FlatBuffers are linked in, see cmake/mingw-w64.cmake). scripts/check-bundle
# checks both. The packages (cmake/Packages.cmake) are made from this.

if(MARROWSTANZA_FUZZ)
  return()
endif()

set(interface_target interface_${MARROWSTANZA_APP_INTERFACE})
if(NOT TARGET ${interface_target})
  message(FATAL_ERROR "MARROWSTANZA_APP_INTERFACE \"${MARROWSTANZA_APP_INTERFACE}\": "
          "no interface program of that name on ${CMAKE_SYSTEM_NAME}")
endif()

# The libraries beside the executable find each other there too.
set_target_properties(Marrowstanza flutter_engine ${MARROWSTANZA_PLUGIN_LIBRARIES}
    PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(${interface_target} PROPERTIES INSTALL_RPATH "$ORIGIN/..")
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  # Every relocation resolved at load time and then made read-only, as
  # Debian builds its own packages.
  foreach(target Marrowstanza flutter_engine ${MARROWSTANZA_PLUGIN_LIBRARIES}
                 ${interface_target})
    target_link_options(${target} PRIVATE -Wl,-z,relro,-z,now)
  endforeach()
endif()

# Import libraries are for linking against the DLLs, not for running them.
install(TARGETS Marrowstanza flutter_engine ${MARROWSTANZA_PLUGIN_LIBRARIES}
        RUNTIME DESTINATION . COMPONENT bundle
        LIBRARY DESTINATION . COMPONENT bundle
        ARCHIVE DESTINATION lib COMPONENT development EXCLUDE_FROM_ALL)
install(TARGETS ${interface_target}
        LIBRARY DESTINATION data COMPONENT bundle
        RUNTIME DESTINATION data COMPONENT bundle
        ARCHIVE DESTINATION lib COMPONENT development EXCLUDE_FROM_ALL)
# The engine project around the interface program: the stand-in engine
# needs the asset folder and the ICU data file to exist.
set(run_folder ${PROJECT_BINARY_DIR}/run/${MARROWSTANZA_APP_INTERFACE})
install(DIRECTORY ${run_folder}/data/flutter_assets DESTINATION data
        COMPONENT bundle)
install(FILES ${run_folder}/data/icudtl.dat DESTINATION data COMPONENT bundle)
