// Arbitrary bytes delivered to an authentication channel (the first byte
// picks which of the 36, or one of the app's two event channels, which
// take method calls), through the messenger, the authentication codecs and
// the plugin's handlers, with the engine behind them. The engine's
// requests go to a closed local port and fail at once. Nothing may crash;
// every message must be answered (operations that reach the engine answer
// from its worker, within a bound), and an answer must be a reply list
// (one or three elements) or an event-channel envelope.
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "bridges/auth/firebase_auth_plugin_c_api.h"
#include "bridges/auth/host_api.h"
#include "firebase/app/app.h"
#include "firebase/auth/auth.h"
#include "firebase/base/log.h"
#include "platform/engine/messenger.h"
#include "platform/engine/registrar.h"
#include "testing/memory_user_store.h"
#include "testing/messenger_harness.h"
#include "testing/test_apps.h"

namespace {

// The app the seeds name; other names are answered "no-app".
constexpr char kAppName[] = "a";

void Sink(firebase::LogLevel level, const char*, void*) {
  if (level == firebase::kLogLevelAssert) std::abort();
}

// The channels in declaration order (the first byte of a seed picks one),
// then the app's two event channels.
std::vector<std::string> Channels() {
  using firebase_auth_windows::FirebaseAuthHostApi;
  using firebase_auth_windows::FirebaseAuthUserHostApi;
  std::vector<std::string> channels = FirebaseAuthHostApi::ChannelNames();
  for (std::string& name : FirebaseAuthUserHostApi::ChannelNames()) {
    channels.push_back(std::move(name));
  }
  channels.push_back(std::string("firebase_auth_plugin/auth-state/") +
                     kAppName);
  channels.push_back(std::string("firebase_auth_plugin/id-token/") + kAppName);
  return channels;
}

// The engine side with the plugin registered and the app "a", its user
// kept in memory.
struct Host {
  Host() {
    char folder[] = "/tmp/auth-channels-fuzzer-XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    setenv("HOME", folder, 1);
    setenv("XDG_DATA_HOME", folder, 1);
    unsetenv("USE_AUTH_EMULATOR");
    firebase::LogSetCallback(Sink, nullptr);
    app = firebase::App::Create(firebase::test::RequiredAppOptions(), kAppName);
    auth = firebase::auth::Auth::GetAuth(app);
    // Events go nowhere.
    messenger->SetOutboundSink([](const std::string&, const uint8_t*, size_t,
                                  flutter_engine::Messenger::Reply) {});
    FirebaseAuthPluginCApiRegisterWithRegistrar(registrar.ref());
    // Both event channels exist from the start.
    const std::vector<uint8_t> app_message = firebase::test::EncodeMessage(
        flutter::EncodableValue(
            flutter::EncodableList{flutter::CustomEncodableValue(
                firebase_auth_windows::AuthPigeonFirebaseApp(kAppName))}),
        &firebase_auth_windows::FirebaseAuthHostApiCodecSerializer::
            GetInstance());
    for (size_t method = 0; method < 2; ++method) {
      messenger->DeliverMessage(channels[method], app_message.data(),
                                app_message.size(),
                                [](const uint8_t*, size_t) {});
    }
  }

  firebase::test::MemoryUserStore store;
  flutter_engine::Messenger* messenger = flutter_engine::Messenger::Create();
  flutter_engine::Registrar registrar{messenger};
  firebase::App* app = nullptr;
  firebase::auth::Auth* auth = nullptr;
  std::vector<std::string> channels = Channels();
};

struct Answer {
  std::mutex mutex;
  std::condition_variable done;
  bool answered = false;
  std::vector<uint8_t> bytes;
};

void CheckReply(const std::vector<uint8_t>& reply, bool event_channel) {
  if (reply.empty()) return;
  if (event_channel) {
    if (!firebase::test::DecodeEnvelope(reply)) __builtin_trap();
    return;
  }
  std::unique_ptr<flutter::EncodableValue> value =
      firebase_auth_windows::FirebaseAuthHostApi::SharedCodec().DecodeMessage(
          reply);
  if (!value) __builtin_trap();
  const auto* list = std::get_if<flutter::EncodableList>(value.get());
  if (list == nullptr || (list->size() != 1 && list->size() != 3)) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Unreadable messages are reported on standard error, notices on
  // standard output; fuzzing would spend its time printing.
  std::cerr.rdbuf(nullptr);
  if (freopen("/dev/null", "w", stdout) == nullptr) return 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Host* host = new Host();
  if (size == 0) return 0;
  const size_t channel = data[0] % host->channels.size();
  auto answer = std::make_shared<Answer>();
  // Whatever an earlier input set, requests fail at once.
  host->auth->UseEmulator("127.0.0.1", 1);
  host->messenger->DeliverMessage(
      host->channels[channel], data + 1, size - 1,
      [answer](const uint8_t* bytes, size_t length) {
        std::lock_guard<std::mutex> lock(answer->mutex);
        answer->answered = true;
        answer->bytes.assign(bytes, bytes + length);
        answer->done.notify_all();
      });
  std::unique_lock<std::mutex> lock(answer->mutex);
  if (!answer->done.wait_for(lock, std::chrono::seconds(20),
                             [&] { return answer->answered; })) {
    __builtin_trap();  // never answered
  }
  CheckReply(answer->bytes, channel + 2 >= host->channels.size());
  return 0;
}
