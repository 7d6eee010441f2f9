# The installable packages, made from the bundle of cmake/Bundle.cmake and
# the app's identity (cmake/AppIdentity.cmake); scripts/package makes them
# all into build/packages/.
#
# Windows: the target `msi` installs the bundle into <build>/msi/app,
#   writes the WiX source (packaging/make_wxs.py) and builds
#   <build>/msi/<package>-<version>.msi with wixl.
# Linux: CPack makes a .deb (the bundle in /opt/<package>, a launcher in
#   /usr/bin, a menu entry handling the URL schemes, the icon, manual page,
#   copyright and changelog) and a .tar.gz (the bundle alone, to unpack and
#   run anywhere): cpack --config <build>/CPackConfig.cmake.

if(MARROWSTANZA_FUZZ)
  return()
endif()

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(package_name ${MARROWSTANZA_APP_PACKAGE})

# The Linux icon comes from the .ico: its converter's checks.
if(MARROWSTANZA_TESTS)
  add_test(NAME icon_png_test
           COMMAND ${Python3_EXECUTABLE}
                   ${PROJECT_SOURCE_DIR}/cmake/icon_png_test.py)
  set_tests_properties(icon_png_test PROPERTIES LABELS unit)
endif()

if(WIN32)
  find_program(MARROWSTANZA_WIXL wixl)
  set(msi_dir ${PROJECT_BINARY_DIR}/msi)
  set(msi ${msi_dir}/${package_name}-${MARROWSTANZA_APP_VERSION}.msi)
  set(scheme_options)
  foreach(scheme IN LISTS MARROWSTANZA_APP_URL_SCHEMES)
    list(APPEND scheme_options --scheme ${scheme})
  endforeach()
  add_custom_target(msi
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${msi_dir}/app
      COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --strip
              --component bundle --prefix ${msi_dir}/app
      COMMAND ${Python3_EXECUTABLE} ${packaging}/make_wxs.py
              --name ${MARROWSTANZA_APP_NAME}
              --version ${MARROWSTANZA_APP_VERSION_MSI}
              --vendor ${MARROWSTANZA_APP_VENDOR}
              --summary ${MARROWSTANZA_APP_SUMMARY}
              --icon ${MARROWSTANZA_APP_ICON}
              --upgrade-code ${MARROWSTANZA_APP_UPGRADE_CODE}
              ${scheme_options} ${msi_dir}/app ${msi_dir}/app.wxs
      COMMAND ${MARROWSTANZA_WIXL} --arch x64 -o ${msi} ${msi_dir}/app.wxs
      DEPENDS ${packaging}/make_wxs.py
      WORKING_DIRECTORY ${msi_dir}
      COMMENT "MSI ${msi}"
      VERBATIM)
  add_dependencies(msi Marrowstanza flutter_engine
                   ${MARROWSTANZA_PLUGIN_LIBRARIES} run_${MARROWSTANZA_APP_INTERFACE})
  # For scripts/package: which file the target makes.
  file(WRITE ${msi_dir}/name.txt "${package_name}-${MARROWSTANZA_APP_VERSION}.msi")
  return()
endif()

if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

# The desktop's side of the .deb, generated into <build>/desktop/ and
# installed (component "desktop") only into the package: it names /usr
# and /opt, which a `cmake --install` into a folder of one's own must not.
set(desktop ${PROJECT_BINARY_DIR}/desktop)
set(desktop_mime_types "")
if(MARROWSTANZA_APP_URL_SCHEMES)
  set(desktop_mime_types "MimeType=")
  foreach(scheme IN LISTS MARROWSTANZA_APP_URL_SCHEMES)
    string(APPEND desktop_mime_types "x-scheme-handler/${scheme};")
  endforeach()
endif()
string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP copyright_year "%Y" UTC)
string(TOUPPER "${package_name}" MAN_NAME)
string(REPLACE "-" "\\-" MAN_NAME_ESCAPED "${package_name}")
configure_file(${packaging}/launcher.in ${desktop}/${package_name} @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
               GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
configure_file(${packaging}/app.desktop.in
               ${desktop}/${package_name}.desktop @ONLY)
configure_file(${packaging}/app.1.in ${desktop}/${package_name}.1 @ONLY)
configure_file(${packaging}/changelog.in ${desktop}/changelog @ONLY)
configure_file(${packaging}/copyright.in ${desktop}/copyright @ONLY)
configure_file(${packaging}/lintian-overrides.in
               ${desktop}/lintian/${package_name} @ONLY)
add_custom_command(
    OUTPUT ${desktop}/${package_name}.png ${desktop}/${package_name}.1.gz
           ${desktop}/changelog.gz
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/icon_png.py
            ${MARROWSTANZA_APP_ICON} ${desktop}/${package_name}.png
    # Debian compresses at the highest level, without a time stamp.
    COMMAND gzip -9nkf ${desktop}/${package_name}.1 ${desktop}/changelog
    DEPENDS ${MARROWSTANZA_APP_ICON} ${PROJECT_SOURCE_DIR}/cmake/icon_png.py
            ${desktop}/${package_name}.1 ${desktop}/changelog
    COMMENT "menu icon, manual page and changelog"
    VERBATIM)
add_custom_target(desktop_files ALL DEPENDS
    ${desktop}/${package_name}.png ${desktop}/${package_name}.1.gz
    ${desktop}/changelog.gz)

set(share /usr/share)
install(PROGRAMS ${desktop}/${package_name} DESTINATION /usr/bin
        COMPONENT desktop EXCLUDE_FROM_ALL)
install(FILES ${desktop}/${package_name}.desktop
        DESTINATION ${share}/applications COMPONENT desktop EXCLUDE_FROM_ALL)
install(FILES ${desktop}/${package_name}.png
        DESTINATION ${share}/icons/hicolor/256x256/apps
        COMPONENT desktop EXCLUDE_FROM_ALL)
install(FILES ${desktop}/${package_name}.1.gz
        DESTINATION ${share}/man/man1 COMPONENT desktop EXCLUDE_FROM_ALL)
install(FILES ${desktop}/copyright ${desktop}/changelog.gz
        DESTINATION ${share}/doc/${package_name}
        COMPONENT desktop EXCLUDE_FROM_ALL)
# The tags lintian reports that this package has reasons for (each one
# explained in the file and in the README).
install(FILES ${desktop}/lintian/${package_name}
        DESTINATION ${share}/lintian/overrides
        COMPONENT desktop EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME ${package_name})
set(CPACK_PACKAGE_VENDOR ${MARROWSTANZA_APP_VENDOR})
set(CPACK_PACKAGE_VERSION ${MARROWSTANZA_APP_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${MARROWSTANZA_APP_SUMMARY})
set(CPACK_PACKAGE_CONTACT
    "${MARROWSTANZA_APP_VENDOR} <${MARROWSTANZA_APP_CONTACT}>")
set(CPACK_PACKAGE_FILE_NAME
    "${package_name}-${MARROWSTANZA_APP_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${packaging}/strip_notes.cmake)
set(CPACK_GENERATOR DEB TGZ)
# The .deb installs every component into one package; the archive is made
# without components and so carries what `cmake --install` lays out.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE} "
if(CPACK_GENERATOR STREQUAL \"DEB\")
  # The bundle under /opt, the desktop's files where the desktop looks.
  set(CPACK_INSTALL_PREFIX /opt/${package_name})
  set(CPACK_SET_DESTDIR ON)
  set(CPACK_COMPONENTS_ALL bundle desktop)
endif()
")
set(CPACK_DEBIAN_PACKAGE_NAME ${package_name})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The summary is the first line; this is the text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${MARROWSTANZA_APP_NAME} runs its interface code on a UI engine and signs its
users in with e-mail and password or with an identity provider. A link of
its URL scheme starts it, or reaches the instance already running.")
# Dependencies from the libraries the programs import (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)
