// setenv() and unsetenv() for the tests on Windows, whose C library has
// _putenv_s() instead. The Windows test programs include this header first
// (see testing/CMakeLists.txt), so that tests that set the environment stay
// the same on every system.
#ifndef TESTING_POSIX_ENVIRONMENT_WIN32_H_
#define TESTING_POSIX_ENVIRONMENT_WIN32_H_

#include <stdlib.h>

inline int setenv(const char* name, const char* value, int overwrite) {
  if (!overwrite && getenv(name) != nullptr) return 0;
  // An empty value removes the variable: Windows has no empty variables.
  return _putenv_s(name, value) == 0 ? 0 : -1;
}

inline int unsetenv(const char* name) {
  return _putenv_s(name, "") == 0 ? 0 : -1;
}

#endif  // TESTING_POSIX_ENVIRONMENT_WIN32_H_
