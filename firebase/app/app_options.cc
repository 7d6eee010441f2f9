/*
 * Finds, reads and applies the services configuration files. A process-wide prefix, guarded by a
 * mutex and set on first use to the executable's folder unless SetConfigFilePrefix ran first, is
 * joined directly with each name in kConfigFileNames. ReadConfigFile loads a file's bytes under a
 * size cap, LoadFromJsonFile parses them, and LoadDefault keeps the first file that loads.
 * PopulateRequiredWithDefaults uses LoadDefault to fill required fields left empty.
 */
#include "firebase/app/app_options.h"

#include <cstdio>
#include <memory>

#include "firebase/base/executable_dir.h"
#include "firebase/base/file_open.h"
#include "firebase/base/log.h"
#include "firebase/base/mutex.h"
#include "firebase/base/no_destructor.h"

namespace firebase {

namespace {

// Tried in this order; the desktop file lets a project keep its Android
// file beside it for other builds.
const char* const kConfigFileNames[] = {"google-services-desktop.json",
                                        "google-services.json"};

struct ConfigFilePrefixState {
  Mutex mutex{Mutex::kModeNonRecursive};
  std::optional<std::string> prefix;  // unset: the executable's folder
};

ConfigFilePrefixState& PrefixState() {
  static NoDestructor<ConfigFilePrefixState> state;
  return *state;
}

// Lets unique_ptr close the file on every return path of ReadConfigFile.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

// Reads the files only when a required field is empty, and copies only into fields that are empty:
// with app_id set and api_key empty, app_id keeps the caller's value even if the file has a
// different one.
bool AppOptions::PopulateRequiredWithDefaults() {
  if (app_id_.empty() || api_key_.empty() || project_id_.empty()) {
    std::optional<AppOptions> defaults = LoadDefault();
    if (defaults) {
      if (app_id_.empty()) app_id_ = defaults->app_id_;
      if (api_key_.empty()) api_key_ = defaults->api_key_;
      if (project_id_.empty()) project_id_ = defaults->project_id_;
    } else {
      LogError(
          "Failed to load default options when attempting to populate "
          "missing fields");
    }
  }
  // Checked again after loading, since the file itself may lack one of the three fields.
  if (!app_id_.empty() && !api_key_.empty() && !project_id_.empty()) {
    return true;
  }
  LogError("App ID, API key, and Project ID must be specified in App options.");
  return false;
}

std::optional<AppOptions> AppOptions::LoadFromJsonConfig(const char* config) {
  AppOptions options;
  if (!LoadFromJsonConfig(config, &options)) return std::nullopt;
  return options;
}

bool AppOptions::ReadConfigFile(const std::string& path, std::string* text) {
  std::unique_ptr<std::FILE, FileCloser> file(OpenFileForSharedReading(path));
  if (file == nullptr) return false;
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return false;
  long length = std::ftell(file.get());
  // ftell returns -1 on failure, which is rejected here. The cap is inclusive, so a 512000-byte
  // file is read and a 512001-byte file is refused.
  if (length < 0 || length > kMaxConfigFileSize) return false;
  if (std::fseek(file.get(), 0, SEEK_SET) != 0) return false;
  // std::string keeps the terminating zero the parser reads up to.
  text->assign(static_cast<size_t>(length), '\0');
  return std::fread(text->data(), 1, text->size(), file.get()) == text->size();
}

std::vector<std::string> AppOptions::ConfigFilePaths() {
  const std::string prefix = ConfigFilePrefix();
  std::vector<std::string> paths;
  // An empty prefix gives no paths, matching LoadDefault.
  if (prefix.empty()) return paths;
  for (const char* name : kConfigFileNames) paths.push_back(prefix + name);
  return paths;
}

bool AppOptions::LoadFromJsonFile(const std::string& path,
                                  AppOptions* options) {
  std::string text;
  if (!ReadConfigFile(path, &text)) return false;
  return LoadFromJsonConfig(text.c_str(), options);
}

bool AppOptions::LoadDefault(AppOptions* options) {
  const std::string prefix = ConfigFilePrefix();
  std::string tried;
  for (const char* name : kConfigFileNames) {
    const std::string path = prefix + name;
    // Each file loads into its own copy, so that a file that fails
    // part-way never leaves its project's values behind for the next one.
    AppOptions attempt = *options;
    // With an empty prefix no file is opened, yet each name still joins the error list. Without
    // this check, bare names would be looked up in the current directory.
    if (!prefix.empty() && LoadFromJsonFile(path, &attempt)) {
      *options = std::move(attempt);
      return true;
    }
    // Builds the comma-separated list that the error shows, for example
    // "d/google-services-desktop.json, d/google-services.json" for the prefix "d/".
    if (!tried.empty()) tried += ", ";
    tried += path;
  }
  LogError(
      "Unable to load Firebase app options ([%s] are missing or malformed)",
      tried.c_str());
  return false;
}

std::optional<AppOptions> AppOptions::LoadDefault() {
  AppOptions options;
  if (!LoadDefault(&options)) return std::nullopt;
  return options;
}

void AppOptions::SetConfigFilePrefix(std::string prefix) {
  ConfigFilePrefixState& state = PrefixState();
  MutexLock lock(state.mutex);
  state.prefix = std::move(prefix);
}

std::string AppOptions::ConfigFilePrefix() {
  ConfigFilePrefixState& state = PrefixState();
  MutexLock lock(state.mutex);
  // The executable's folder is used only while no prefix has been set. An empty string set
  // explicitly stays empty, so no file is found until another prefix is set.
  if (!state.prefix) state.prefix = ExecutableDirectory();
  return *state.prefix;
}

}  // namespace firebase
