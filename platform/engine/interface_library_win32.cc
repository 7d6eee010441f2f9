/*
 * Turns the UTF-8 path into UTF-16 and makes it absolute, loads the library with LoadLibraryExW,
 * then looks up the entry point; each failure sets `error` and frees whatever was loaded.
 */
#include <windows.h>

#include "platform/engine/interface_library.h"

namespace flutter_engine {

std::unique_ptr<InterfaceLibrary> InterfaceLibrary::Load(
    const std::string& path, std::string* error) {
  std::wstring wide;
  // With a null buffer this call only measures, answering the UTF-16 length; invalid UTF-8
  // (MB_ERR_INVALID_CHARS) or an empty path gives 0, which leaves `wide` empty below.
  int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(),
                                   static_cast<int>(path.size()), nullptr, 0);
  if (length > 0) {
    wide.resize(static_cast<size_t>(length));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(),
                        static_cast<int>(path.size()), wide.data(), length);
  }
  if (wide.empty()) {
    *error = "cannot load " + path + ": not a UTF-8 path";
    return nullptr;
  }
  // The library's own folder first for the libraries it depends on, which
  // needs a full path.
  std::wstring full(32768, L'\0');
  DWORD full_length = GetFullPathNameW(
      wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  // When the buffer is too small, GetFullPathNameW answers the size it needs, terminator included,
  // so a result at or above 32768 means the path did not fit; 0 is a failure.
  if (full_length == 0 || full_length >= full.size()) {
    *error = "cannot load " + path + ": bad path";
    return nullptr;
  }
  full.resize(full_length);
  HMODULE module = LoadLibraryExW(
      full.c_str(), nullptr,
      LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (module == nullptr) {
    *error = "cannot load " + path + " (error " +
             std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  auto entry = reinterpret_cast<MarrowstanzaInterfaceMainFunction>(
      reinterpret_cast<void*>(
          GetProcAddress(module, MARROWSTANZA_INTERFACE_MAIN)));
  if (entry == nullptr) {
    *error = path + " has no " MARROWSTANZA_INTERFACE_MAIN;
    FreeLibrary(module);
    return nullptr;
  }
  return std::unique_ptr<InterfaceLibrary>(new InterfaceLibrary(module, entry));
}

InterfaceLibrary::~InterfaceLibrary() {
  FreeLibrary(static_cast<HMODULE>(handle_));
}

}  // namespace flutter_engine
