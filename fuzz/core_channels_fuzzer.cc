// Arbitrary bytes delivered to a core channel (the first byte picks which),
// through the messenger, the core codec and the plugin's handlers, with the
// app registry behind them. Nothing may crash or read out of bounds; every
// message must be answered at once, and an answer that is not empty must
// be a reply list (one or three elements) that the codec reads back.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "bridges/core/firebase_core_plugin_c_api.h"
#include "bridges/core/host_api.h"
#include "firebase/app/app.h"
#include "firebase/app/app_options.h"
#include "firebase/base/log.h"
#include "platform/engine/messenger.h"
#include "platform/engine/registrar.h"

namespace {

// The channels in declaration order: the first byte of a seed picks one.
std::vector<std::string> Channels() {
  using firebase_core_windows::FirebaseAppHostApi;
  using firebase_core_windows::FirebaseCoreHostApi;
  std::vector<std::string> channels = FirebaseCoreHostApi::ChannelNames();
  for (std::string& name : FirebaseAppHostApi::ChannelNames()) {
    channels.push_back(std::move(name));
  }
  return channels;
}

// Quiet, but an assertion is a broken invariant and must be found.
void Sink(firebase::LogLevel level, const char*, void*) {
  if (level == firebase::kLogLevelAssert) std::abort();
}

// The engine side with the plugin registered, in a throw-away home with a
// configuration file that lacks the API key (so that both lookups of
// options, the one that helps and the one that does not, get exercised).
struct Host {
  Host() {
    char folder[] = "/tmp/core-channels-fuzzer-XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    setenv("HOME", folder, 1);
    setenv("XDG_DATA_HOME", folder, 1);
    std::ofstream(std::string(folder) + "/google-services.json")
        << R"({"project_info": {"project_id": "fuzz-project"},
               "client": [{"client_info": {"mobilesdk_app_id": "fuzz-app",
                "android_client_info": {"package_name": "fuzz"}}}]})";
    firebase::AppOptions::SetConfigFilePrefix(std::string(folder) + "/");
    firebase::LogSetCallback(Sink, nullptr);
    FirebaseCorePluginCApiRegisterWithRegistrar(registrar.ref());
  }

  flutter_engine::Messenger* messenger = flutter_engine::Messenger::Create();
  flutter_engine::Registrar registrar{messenger};
  std::vector<std::string> channels = Channels();
};

void CheckReply(const std::vector<uint8_t>& reply) {
  if (reply.empty()) return;
  std::unique_ptr<flutter::EncodableValue> value =
      firebase_core_windows::FirebaseCoreHostApi::SharedCodec().DecodeMessage(
          reply);
  if (!value) __builtin_trap();
  const auto* list = std::get_if<flutter::EncodableList>(value.get());
  if (list == nullptr || (list->size() != 1 && list->size() != 3)) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Unreadable messages are reported on standard error; fuzzing would
  // spend its time printing.
  std::cerr.rdbuf(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Host* host = new Host();
  if (size == 0) return 0;
  bool answered = false;
  std::vector<uint8_t> reply;
  host->messenger->DeliverMessage(
      host->channels[data[0] % host->channels.size()], data + 1, size - 1,
      [&](const uint8_t* bytes, size_t length) {
        answered = true;
        reply.assign(bytes, bytes + length);
      });
  if (!answered) __builtin_trap();
  CheckReply(reply);
  // Each input starts from an empty registry.
  for (firebase::App* app : firebase::App::GetApps()) delete app;
  return 0;
}
