#ifndef PLATFORM_ENGINE_INTERFACE_LIBRARY_H_
#define PLATFORM_ENGINE_INTERFACE_LIBRARY_H_

#include <memory>
#include <string>

#include "platform/engine/marrowstanza_interface.h"

namespace flutter_engine {

// The interface program's shared library ("app.so"), loaded for the life
// of the object. One implementation per OS (dlopen, LoadLibrary).
//
// Thread-safety: immutable once loaded.
class InterfaceLibrary {
 public:
  // Null, with `error` set, when the library cannot be loaded or does not
  // export MarrowstanzaInterfaceMain.
  static std::unique_ptr<InterfaceLibrary> Load(const std::string& path,
                                                std::string* error);
  ~InterfaceLibrary();

  InterfaceLibrary(const InterfaceLibrary&) = delete;
  InterfaceLibrary& operator=(const InterfaceLibrary&) = delete;

  MarrowstanzaInterfaceMainFunction entry() const { return entry_; }

 private:
  InterfaceLibrary(void* handle, MarrowstanzaInterfaceMainFunction entry)
      : handle_(handle), entry_(entry) {}

  void* handle_;
  MarrowstanzaInterfaceMainFunction entry_;
};

}  // namespace flutter_engine

#endif  // PLATFORM_ENGINE_INTERFACE_LIBRARY_H_
