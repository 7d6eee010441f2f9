/*
 * Loads the interface library with dlopen, resolving every symbol at once and keeping them out of
 * the global namespace, then looks up the entry point; a failure at either step closes what was
 * opened and sets `error`.
 */
#include <dlfcn.h>

#include "platform/engine/interface_library.h"

namespace flutter_engine {

std::unique_ptr<InterfaceLibrary> InterfaceLibrary::Load(
    const std::string& path, std::string* error) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror can answer null, so a message naming the path is used instead.
    const char* reason = dlerror();
    *error = reason != nullptr ? reason : "cannot load " + path;
    return nullptr;
  }
  auto entry = reinterpret_cast<MarrowstanzaInterfaceMainFunction>(
      dlsym(handle, MARROWSTANZA_INTERFACE_MAIN));
  if (entry == nullptr) {
    *error = path + " has no " MARROWSTANZA_INTERFACE_MAIN;
    dlclose(handle);
    return nullptr;
  }
  return std::unique_ptr<InterfaceLibrary>(new InterfaceLibrary(handle, entry));
}

InterfaceLibrary::~InterfaceLibrary() { dlclose(handle_); }

}  // namespace flutter_engine
