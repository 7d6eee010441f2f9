/*
 * Windows versions of the two platform helpers. The data folder is the shell's known folder
 * LocalAppData, and folders are made with the wide-character directory calls, treating an existing
 * folder as success.
 */
#include <shlobj.h>
#include <windows.h>

#include "firebase/util/app_data_dir.h"

namespace firebase {

bool EnsureDirectory(const NativeString& path, std::string* error) {
  if (CreateDirectoryW(path.c_str(), nullptr)) return true;
  DWORD code = GetLastError();
  std::string utf8_path = NativeToUtf8(path.data(), path.size());
  // An existing name counts as success only when its attributes say it is a folder. If the
  // attributes cannot be read, the generic message follows.
  if (code == ERROR_ALREADY_EXISTS) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if (attributes & FILE_ATTRIBUTE_DIRECTORY) return true;
      if (error != nullptr) {
        *error = "Could not create directory " + utf8_path +
                 ": non-directory already exists";
      }
      return false;
    }
  }
  if (error != nullptr) *error = "Could not create directory " + utf8_path;
  return false;
}

bool LocalAppDataFolder(bool /*create*/, NativeString* folder,
                        std::string* error) {
  // The known folder always exists; there is nothing to create.
  PWSTR path = nullptr;
  HRESULT hr = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path);
  if (FAILED(hr)) {
    // The shell's buffer is freed on the failure path as well as after the copy.
    CoTaskMemFree(path);
    if (error != nullptr) {
      *error =
          "Failed to find the local application data directory (error "
          "code: " +
          std::to_string(static_cast<long>(hr)) + ")";
    }
    return false;
  }
  *folder = path;
  CoTaskMemFree(path);
  return true;
}

}  // namespace firebase
