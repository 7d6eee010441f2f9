#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "firebase/util/app_data_dir.h"

namespace firebase {

namespace {

// Folders made here hold the user's private data.
constexpr mode_t kFolderMode = 0700;

// Only absolute values count, as the XDG base directory rules say.
const char* AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? value : nullptr;
}

}  // namespace

bool EnsureDirectory(const NativeString& path, std::string* error) {
  if (mkdir(path.c_str(), kFolderMode) == 0) return true;
  if (errno == EEXIST) {
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
      if (S_ISDIR(info.st_mode)) return true;
      if (error != nullptr) {
        *error = "Could not create directory " + path +
                 ": non-directory already exists";
      }
      return false;
    }
  }
  if (error != nullptr) *error = "Could not create directory " + path;
  return false;
}

bool LocalAppDataFolder(bool create, NativeString* folder, std::string* error) {
  std::string path;
  if (const char* data_home = AbsoluteEnv("XDG_DATA_HOME")) {
    path = data_home;
  } else if (const char* home = AbsoluteEnv("HOME")) {
    path = std::string(home) + "/.local/share";
  } else {
    if (error != nullptr) {
      *error =
          "Failed to find the local application data directory (error "
          "code: " +
          std::to_string(ENOENT) + ")";
    }
    return false;
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (create) {
    // Unlike the Windows folder, this one may not exist yet: make it and
    // whatever of its parents is missing.
    // Folders that exist are skipped without mkdir, which may be refused
    // in a parent the user cannot write.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
      std::string prefix = path.substr(0, slash);
      struct stat info;
      bool is_folder =
          stat(prefix.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
      if (!is_folder && !EnsureDirectory(prefix, error)) return false;
      if (slash == std::string::npos) break;
    }
  }
  *folder = path;
  return true;
}

}  // namespace firebase
