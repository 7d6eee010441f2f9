// A stand-in of the window_manager library: it answers "show", "focus",
// "isVisible" and "close" on the channel "window_manager" for the window
// that holds the view; any other method is not implemented (empty reply).
#include "platform/plugins/window_manager_plugin.h"

#include "platform/flutter/encodable_value.h"
#include "platform/flutter/standard_method_codec.h"
#include "platform/plugins/stand_in.h"
#include "platform/plugins/window_control.h"

namespace {

constexpr char kChannel[] = "window_manager";

}  // namespace

void WindowManagerPluginRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar_ref) {
  flutter::PluginRegistrarWindows* registrar =
      plugin_stand_in::Register(registrar_ref, "WindowManagerPlugin");
  if (registrar == nullptr) return;
  // Each message is decoded as a standard method call. A message that does not decode, or that
  // arrives while the registrar has no view, gets an empty reply, the same answer an unknown
  // method gets.
  registrar->messenger()->SetMessageHandler(
      kChannel, [registrar](const uint8_t* message, size_t size,
                            flutter::BinaryReply reply) {
        const auto& codec = flutter::StandardMethodCodec::GetInstance();
        auto call = codec.DecodeMethodCall(message, size);
        flutter::FlutterView* view = registrar->GetView();
        if (!call || view == nullptr) {
          reply(nullptr, 0);
          return;
        }
        // The view's native window is a child, so the calls act on its top-level ancestor; that
        // way show and focus affect the whole window.
        HWND window = window_control::TopLevel(view->GetNativeWindow());
        const std::string& method = call->method_name();
        // Stays null for every method except isVisible, so show, focus and close answer with a
        // success envelope around null.
        flutter::EncodableValue result;
        if (method == "show") {
          window_control::Show(window);
        } else if (method == "focus") {
          window_control::Focus(window);
        } else if (method == "isVisible") {
          result = flutter::EncodableValue(window_control::IsVisible(window));
        } else if (method == "close") {
          // Close only posts WM_CLOSE, so the reply below goes out before the window handles it.
          window_control::Close(window);
        } else {
          reply(nullptr, 0);
          return;
        }
        auto bytes = codec.EncodeSuccessEnvelope(&result);
        reply(bytes->data(), bytes->size());
      });
}
