#ifndef PLATFORM_ENGINE_REGISTRAR_H_
#define PLATFORM_ENGINE_REGISTRAR_H_

#include "platform/engine/flutter_desktop_plugin_registrar.h"
#include "platform/engine/messenger.h"

namespace flutter_engine {

class Engine;

// The engine's plugin registrar: what plugins register with. It gives them
// the engine's messenger and, when the engine destroys it, tells the client
// wrapper (through the destruction handler) so that the wrapper releases the
// plugins it keeps.
//
// Thread-safety: platform thread only.
class Registrar {
 public:
  // Holds a reference to `messenger`. `engine`, when given, is the engine
  // that hands the registrar out (for the view and window messages).
  explicit Registrar(Messenger* messenger, Engine* engine = nullptr);
  // Calls the destruction handler, then lets go of the messenger.
  ~Registrar();

  Registrar(const Registrar&) = delete;
  Registrar& operator=(const Registrar&) = delete;

  static Registrar* FromRef(FlutterDesktopPluginRegistrarRef ref) {
    return reinterpret_cast<Registrar*>(ref);
  }
  FlutterDesktopPluginRegistrarRef ref() {
    return reinterpret_cast<FlutterDesktopPluginRegistrarRef>(this);
  }

  Messenger* messenger() const { return messenger_; }
  Engine* engine() const { return engine_; }
  void set_destruction_handler(FlutterDesktopOnPluginRegistrarDestroyed h) {
    destruction_handler_ = h;
  }

 private:
  Messenger* messenger_;
  Engine* engine_;
  FlutterDesktopOnPluginRegistrarDestroyed destruction_handler_ = nullptr;
};

}  // namespace flutter_engine

#endif  // PLATFORM_ENGINE_REGISTRAR_H_
