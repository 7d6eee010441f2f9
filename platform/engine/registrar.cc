/*
 * Holds one messenger reference for the registrar's lifetime and exposes the messenger and the
 * destruction handler through the plugin-registrar C functions.
 */
#include "platform/engine/registrar.h"

namespace flutter_engine {

Registrar::Registrar(Messenger* messenger, Engine* engine)
    : messenger_(messenger), engine_(engine) {
  messenger_->AddRef();
}

Registrar::~Registrar() {
  // The handler runs before the reference is released, so plugin code it triggers can still reach
  // the messenger.
  if (destruction_handler_ != nullptr) destruction_handler_(ref());
  messenger_->Release();
}

}  // namespace flutter_engine

FlutterDesktopMessengerRef FlutterDesktopPluginRegistrarGetMessenger(
    FlutterDesktopPluginRegistrarRef registrar) {
  return flutter_engine::Registrar::FromRef(registrar)->messenger()->ref();
}

void FlutterDesktopPluginRegistrarSetDestructionHandler(
    FlutterDesktopPluginRegistrarRef registrar,
    FlutterDesktopOnPluginRegistrarDestroyed callback) {
  flutter_engine::Registrar::FromRef(registrar)->set_destruction_handler(
      callback);
}
