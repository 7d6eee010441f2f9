# The app's identity, in one place. The window title, the executable's
# version block, the installed bundle, the MSI and the .deb all read these
# settings; a vendor shipping its own app sets them on the configure line
# (cmake --preset windows -DMARROWSTANZA_APP_NAME="Acme Notes" ...) and
# changes nothing else. The defaults are the host's own.

set(MARROWSTANZA_APP_NAME "Marrowstanza" CACHE STRING
    "The app's name: window title, product name, install folder, menu entry")
set(MARROWSTANZA_APP_VERSION "100.7.12+10000012" CACHE STRING
    "The app's version: major.minor.patch, optionally +build (a number)")
set(MARROWSTANZA_APP_VENDOR "Marrowstanza" CACHE STRING
    "Who ships the app (version block, MSI manufacturer, .deb maintainer)")
set(MARROWSTANZA_APP_CONTACT "packages@marrowstanza.example" CACHE STRING
    "The vendor's e-mail address for the packages")
set(MARROWSTANZA_APP_SUMMARY "Desktop app with sign-in on a UI engine"
    CACHE STRING "One line saying what the app is (menus and packages)")
set(MARROWSTANZA_APP_ICON "${PROJECT_SOURCE_DIR}/host/resources/app_icon.ico"
    CACHE FILEPATH
    "The app's icon, a Windows .ico holding a 256 x 256 image (the Linux icon is taken from it)")
set(MARROWSTANZA_APP_URL_SCHEMES "marrowstanza" CACHE STRING
    "URL schemes the installed app handles (a list); empty for none")
set(MARROWSTANZA_APP_UPGRADE_CODE "0DF5F559-2816-4CB9-A2C3-4F980BCEDFA0"
    CACHE STRING
    "The MSI's upgrade identity: the same for every version of one app, never reused for another")
set(MARROWSTANZA_APP_INTERFACE "demo" CACHE STRING
    "The interface program the installed bundle carries as data/app.so")

# Texts go into resource scripts, WiX source, .desktop files and shell
# scripts unescaped: only characters that mean nothing in any of them.
if(NOT MARROWSTANZA_APP_NAME MATCHES "^[A-Za-z0-9][A-Za-z0-9 ._+-]*$")
  message(FATAL_ERROR "MARROWSTANZA_APP_NAME \"${MARROWSTANZA_APP_NAME}\": "
          "letters, digits, spaces and . _ + - only, starting with a letter "
          "or digit")
endif()
foreach(text VENDOR SUMMARY)
  if(NOT MARROWSTANZA_APP_${text} MATCHES "^[A-Za-z0-9][A-Za-z0-9 ,.()_+-]*$")
    message(FATAL_ERROR "MARROWSTANZA_APP_${text} "
            "\"${MARROWSTANZA_APP_${text}}\": letters, digits, spaces and "
            ", . ( ) _ + - only")
  endif()
endforeach()
if(NOT MARROWSTANZA_APP_CONTACT MATCHES "^[A-Za-z0-9._+-]+@[A-Za-z0-9.-]+$")
  message(FATAL_ERROR "MARROWSTANZA_APP_CONTACT \"${MARROWSTANZA_APP_CONTACT}\" "
          "is not a plain e-mail address")
endif()
# MSI versions are at most 255.255.65535; the build number goes into the
# fourth field of the Windows file version, which holds 16 bits.
if(NOT MARROWSTANZA_APP_VERSION MATCHES
   "^([0-9]+)\\.([0-9]+)\\.([0-9]+)(\\+([0-9]+))?$")
  message(FATAL_ERROR "MARROWSTANZA_APP_VERSION \"${MARROWSTANZA_APP_VERSION}\" "
          "is not major.minor.patch[+build]")
endif()
set(version_major ${CMAKE_MATCH_1})
set(version_minor ${CMAKE_MATCH_2})
set(version_patch ${CMAKE_MATCH_3})
set(version_build 0)
if(CMAKE_MATCH_5)
  set(version_build ${CMAKE_MATCH_5})
endif()
if(version_major GREATER 255 OR version_minor GREATER 255 OR
   version_patch GREATER 65535)
  message(FATAL_ERROR "MARROWSTANZA_APP_VERSION \"${MARROWSTANZA_APP_VERSION}\": "
          "Windows Installer takes at most 255.255.65535")
endif()
# The numeric file version keeps the build number's low 16 bits, as the
# resource compiler would.
math(EXPR version_build_word "${version_build} % 65536")
set(MARROWSTANZA_APP_VERSION_WORDS
    "${version_major},${version_minor},${version_patch},${version_build_word}")
set(MARROWSTANZA_APP_VERSION_MSI
    "${version_major}.${version_minor}.${version_patch}")
foreach(scheme IN LISTS MARROWSTANZA_APP_URL_SCHEMES)
  # RFC 3986: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), kept lower case
  # (schemes compare case-insensitively; registries and MIME types store
  # them lower case).
  if(NOT scheme MATCHES "^[a-z][a-z0-9+.-]*$")
    message(FATAL_ERROR "URL scheme \"${scheme}\" in "
            "MARROWSTANZA_APP_URL_SCHEMES: a lower-case letter, then "
            "lower-case letters, digits, + - .")
  endif()
endforeach()
string(REPEAT "[0-9A-F]" 4 hex4)
if(NOT MARROWSTANZA_APP_UPGRADE_CODE MATCHES
   "^${hex4}${hex4}-${hex4}-${hex4}-${hex4}-${hex4}${hex4}${hex4}$")
  message(FATAL_ERROR "MARROWSTANZA_APP_UPGRADE_CODE "
          "\"${MARROWSTANZA_APP_UPGRADE_CODE}\" is not an upper-case GUID")
endif()
if(NOT EXISTS "${MARROWSTANZA_APP_ICON}")
  message(FATAL_ERROR "MARROWSTANZA_APP_ICON: no file \"${MARROWSTANZA_APP_ICON}\"")
endif()

# The package's name on Linux (launcher, menu entry, icon, /opt folder):
# the name in lower case, spaces as dashes.
string(TOLOWER "${MARROWSTANZA_APP_NAME}" MARROWSTANZA_APP_PACKAGE)
string(REPLACE " " "-" MARROWSTANZA_APP_PACKAGE "${MARROWSTANZA_APP_PACKAGE}")
string(REPLACE "_" "-" MARROWSTANZA_APP_PACKAGE "${MARROWSTANZA_APP_PACKAGE}")
