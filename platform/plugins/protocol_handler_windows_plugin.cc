// A stand-in of the protocol_handler library. A second launch hands its
// arguments to the running instance's window (DispatchToProtocolHandler);
// there the plugin forwards the launch to the interface code as the method
// call "onProtocolUrlReceived" on the channel "protocol_handler", with the
// launch's first argument (a launch without arguments only brings the
// window forward).
#include "platform/plugins/protocol_handler_windows_plugin.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/flutter/encodable_value.h"
#include "platform/flutter/method_call.h"
#include "platform/flutter/standard_method_codec.h"
#include "platform/plugins/stand_in.h"
#include "platform/plugins/window_control.h"

namespace {

constexpr char kChannel[] = "protocol_handler";
// Tags the launch among the WM_COPYDATA messages a window may receive.
constexpr uintptr_t kLaunchTag = 0x4d534c31;  // "MSL1"

// Arguments, each followed by a NUL.
std::string EncodeLaunch(const std::vector<std::string>& arguments) {
  std::string bytes;
  for (const std::string& argument : arguments) {
    bytes += argument;
    bytes += '\0';
  }
  return bytes;
}

std::vector<std::string> DecodeLaunch(const char* data, size_t size) {
  std::vector<std::string> arguments;
  size_t start = 0;
  while (start < size) {
    size_t end = start;
    while (end < size && data[end] != '\0') ++end;
    arguments.emplace_back(data + start, end - start);
    start = end + 1;
  }
  return arguments;
}

}  // namespace

void ProtocolHandlerWindowsPluginCApiRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar_ref) {
  flutter::PluginRegistrarWindows* registrar = plugin_stand_in::Register(
      registrar_ref, "ProtocolHandlerWindowsPluginCApi");
  if (registrar == nullptr) return;
  flutter::BinaryMessenger* messenger = registrar->messenger();
  registrar->RegisterTopLevelWindowProcDelegate(
      [messenger](HWND, UINT message, WPARAM,
                  LPARAM lparam) -> std::optional<LRESULT> {
        if (message != WM_COPYDATA || lparam == 0) return std::nullopt;
        const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
        if (copy->dwData != kLaunchTag) return std::nullopt;
        std::vector<std::string> arguments =
            DecodeLaunch(static_cast<const char*>(copy->lpData), copy->cbData);
        if (!arguments.empty()) {
          flutter::MethodCall<flutter::EncodableValue> call(
              "onProtocolUrlReceived",
              std::make_unique<flutter::EncodableValue>(arguments.front()));
          auto bytes =
              flutter::StandardMethodCodec::GetInstance().EncodeMethodCall(
                  call);
          messenger->Send(kChannel, bytes->data(), bytes->size());
        }
        return 1;
      });
}

void DispatchToProtocolHandler(HWND window) {
  window_control::SendCopyData(window, kLaunchTag,
                               EncodeLaunch(window_control::LaunchArguments()));
}
