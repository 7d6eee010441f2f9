/*
 * Keeps one process-wide library record, created on first use and dropped by
 * DestroyLibraryRegistry; the next call to any function creates a fresh, empty record. Every
 * function locks AppRegistryMutex(), which is recursive, so RegisterSdkUsage can call
 * RegisterLibrary while it already holds the lock. Each change rebuilds the user-agent text, and
 * GetUserAgent returns a copy of it.
 */
#include "firebase/app/library_registry.h"

#include <map>
#include <memory>

#include "firebase/app/app_registry.h"
#include "firebase/base/log.h"
#include "firebase/base/no_destructor.h"

namespace firebase {

namespace {

struct LibraryRegistry {
  std::map<std::string, std::string> libraries;  // name -> version
  std::string user_agent;
  bool sdk_registered = false;
};

// Guarded by AppRegistryMutex(). Never destroyed itself: threads may read
// the user agent while static destructors run.
std::unique_ptr<LibraryRegistry>& RegistryHolder() {
  static NoDestructor<std::unique_ptr<LibraryRegistry>> holder;
  return *holder;
}

LibraryRegistry& Registry() {
  std::unique_ptr<LibraryRegistry>& holder = RegistryHolder();
  // Runs again after DestroyLibraryRegistry, so a reset record starts with no libraries and with
  // sdk_registered false.
  if (holder == nullptr) holder = std::make_unique<LibraryRegistry>();
  return *holder;
}

// Rebuilds the whole text in the map's name order. For example, {"a": "1", "b": ""} gives "a/1
// b/".
void RebuildUserAgent(LibraryRegistry& registry) {
  std::string user_agent;
  for (const auto& [library, version] : registry.libraries) {
    if (!user_agent.empty()) user_agent += ' ';
    user_agent += library;
    user_agent += '/';
    user_agent += version;
  }
  registry.user_agent = std::move(user_agent);
}

}  // namespace

void RegisterLibrary(const std::string& library, const std::string& version,
                     void* /*platform_data*/) {
  MutexLock lock(AppRegistryMutex());
  LibraryRegistry& registry = Registry();
  auto found = registry.libraries.find(library);
  // A stored empty version is replaced without a warning, and registering the same version again
  // changes nothing.
  if (found != registry.libraries.end() && !found->second.empty()) {
    if (found->second == version) return;
    LogWarning(
        "Library %s is already registered with version %s. This will be "
        "overridden with version %s.",
        library.c_str(), found->second.c_str(), version.c_str());
  }
  registry.libraries[library] = version;
  RebuildUserAgent(registry);
}

std::string GetUserAgent() {
  MutexLock lock(AppRegistryMutex());
  return Registry().user_agent;
}

void RegisterSdkUsage(void* platform_data) {
  MutexLock lock(AppRegistryMutex());
  LibraryRegistry& registry = Registry();
  if (registry.sdk_registered) return;
  // Each nested call locks the recursive mutex again. The flag is set only after all five
  // libraries are recorded.
  RegisterLibrary("fire-cpp", kFirebaseVersion, platform_data);
  RegisterLibrary("fire-cpp-os", "windows", platform_data);
  RegisterLibrary("fire-cpp-arch", "x86_64", platform_data);
  RegisterLibrary("fire-cpp-stl", "MD", platform_data);
  RegisterLibrary("fire-cpp-buildsrc", "github_action_built", platform_data);
  registry.sdk_registered = true;
}

void DestroyLibraryRegistry() {
  MutexLock lock(AppRegistryMutex());
  RegistryHolder().reset();
}

}  // namespace firebase
