/*
 * Turns an app name into a folder path under the user's local application data folder. It rejects
 * names that could escape that folder before it touches the file system. It then appends each
 * "/"-separated part in the platform's native text, creating each level when asked, and converts
 * the result back to UTF-8. LocalAppDataFolder, EnsureDirectory and the text conversions differ
 * per platform.
 */
#include "firebase/util/app_data_dir.h"

#include <vector>

namespace firebase {

namespace {

void SetError(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
}

// Splits on every "/" and keeps empty parts: "a//b" gives "a", "", "b", and "/etc" gives "",
// "etc". Once no slash remains, substr up to npos takes the rest.
std::vector<std::string> SplitPath(const std::string& name) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t slash = name.find('/', start);
    parts.push_back(name.substr(start, slash - start));
    if (slash == std::string::npos) return parts;
    start = slash + 1;
  }
}

}  // namespace

std::string AppDataDir(const char* app_name, bool should_create,
                       std::string* error) {
  if (app_name == nullptr || *app_name == '\0') {
    SetError(error, "AppDataDir failed: no app_name provided");
    return std::string();
  }
  std::string name(app_name);
  if (name.find('\\') != std::string::npos) {
    SetError(error,
             "AppDataDir failed: app_name should not contain backward "
             "slashes");
    return std::string();
  }
  // "..", "." or an empty part (a leading "/" included) would put the
  // folder somewhere other than under the data folder.
  std::vector<std::string> parts = SplitPath(name);
  for (const std::string& part : parts) {
    if (part.empty() || part == "." || part == "..") {
      SetError(error,
               "AppDataDir failed: app_name should not contain empty, \".\" "
               "or \"..\" parts");
      return std::string();
    }
  }

  NativeString path;
  if (!LocalAppDataFolder(should_create, &path, error) || path.empty()) {
    return std::string();
  }
  for (const std::string& part : parts) {
    NativeString native_part = Utf8ToNative(part, error);
    if (native_part.empty()) return std::string();
    path.push_back(NativeChar('/'));
    path += native_part;
    if (should_create && !EnsureDirectory(path, error)) return std::string();
  }
  return NativeToUtf8(path.data(), path.size(), error);
}

}  // namespace firebase
