// The real host executable, driven through the relay interface program.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/host_process.h"
#include "interface/pigeon_values.h"
#include "interface/relay_client.h"
#include "platform/flutter/method_call.h"
#include "platform/flutter/standard_method_codec.h"
#include "testing/temp_dir.h"
#include "testing/test_services.h"

namespace {

using flutter::EncodableList;
using flutter::EncodableValue;
using host_testing::HostProcess;
using namespace std::chrono_literals;

constexpr char kCore[] = "dev.flutter.pigeon.FirebaseCoreHostApi.";
constexpr char kApp[] = "dev.flutter.pigeon.FirebaseAppHostApi.";

std::string RunFolder(const std::string& program) {
  return std::string(MARROWSTANZA_RUN_DIR) + "/" + program;
}

std::vector<uint8_t> Encode(const std::string& channel,
                            const EncodableValue& value) {
  return pigeon_values::Encode(value,
                               pigeon_values::SerializerForChannel(channel));
}

std::optional<EncodableValue> Decode(const std::string& channel,
                                     const std::vector<uint8_t>& bytes) {
  return pigeon_values::Decode(bytes.data(), bytes.size(),
                               pigeon_values::SerializerForChannel(channel));
}

std::vector<uint8_t> MethodCall(const std::string& method) {
  flutter::MethodCall<EncodableValue> call(method, nullptr);
  return *flutter::StandardMethodCodec::GetInstance().EncodeMethodCall(call);
}

class HostTest : public ::testing::Test {
 protected:
  HostTest() : socket_(runtime_.Join("relay.sock")) {
    // A runtime folder open to others is refused (the host would fall back
    // to the shared one under /tmp).
    std::filesystem::permissions(runtime_.path(),
                                 std::filesystem::perms::owner_all);
    std::string address = firebase::testing::EmulatorAddress();
    std::string port = address.substr(address.rfind(':') + 1);
    // Every app goes to the emulator (or to nothing), never to the
    // production services.
    environment_ = {{"XDG_RUNTIME_DIR", runtime_.path()},
                    {"MARROWSTANZA_RELAY_SOCKET", socket_},
                    {"USE_AUTH_EMULATOR", "1"},
                    {"AUTH_EMULATOR_PORT", address.empty() ? "9" : port}};
  }

  std::unique_ptr<HostProcess> Start(
      const std::vector<std::string>& arguments = {},
      const std::string& folder = RunFolder("relay")) {
    return std::make_unique<HostProcess>(
        folder + "/Marrowstanza", arguments, environment_,
        runtime_.Join("host" + std::to_string(++runs_)));
  }

  // Connects once the relay listens.
  std::unique_ptr<relay::Client> Connect(HostProcess* host = nullptr) {
    auto deadline = std::chrono::steady_clock::now() + 20s;
    std::string error;
    while (std::chrono::steady_clock::now() < deadline) {
      if (auto client = relay::Client::Connect(socket_, &error)) return client;
      std::this_thread::sleep_for(20ms);
    }
    std::optional<int> ended = host ? host->Wait(0ms) : std::nullopt;
    ADD_FAILURE() << error
                  << "\nhost ended: " << (ended ? std::to_string(*ended) : "no")
                  << "\nhost output:\n"
                  << (host ? host->Output() + "\nerrors:\n" + host->Errors()
                           : "");
    return nullptr;
  }

  // The success value of a Pigeon call (the answer list's only element).
  EncodableValue Pigeon(relay::Client* client, const std::string& channel,
                        const EncodableList& arguments) {
    std::string error;
    auto answer = client->Call(
        channel, Encode(channel, EncodableValue(arguments)), 30s, &error);
    EXPECT_TRUE(answer) << error;
    if (!answer || answer->empty()) return EncodableValue("(empty answer)");
    auto value = Decode(channel, *answer);
    EXPECT_TRUE(value);
    const auto* list = value ? std::get_if<EncodableList>(&*value) : nullptr;
    EXPECT_TRUE(list != nullptr && list->size() == 1)
        << (value ? pigeon_values::ToJson(*value) : "?");
    return list != nullptr && !list->empty() ? (*list)[0] : EncodableValue();
  }

  EncodableValue Window(relay::Client* client, const std::string& method) {
    std::string error;
    auto answer =
        client->Call("window_manager", MethodCall(method), 10s, &error);
    if (!answer || answer->empty() || (*answer)[0] != 0)
      return EncodableValue();
    auto value = pigeon_values::Decode(
        answer->data() + 1, answer->size() - 1,
        pigeon_values::SerializerForChannel("window_manager"));
    return value ? *value : EncodableValue();
  }

  static EncodableValue Options(const std::string& api_key) {
    EncodableList options(14);
    options[0] = EncodableValue(api_key);
    options[1] = EncodableValue("1:1234:web:abcd");
    options[2] = EncodableValue("1234");
    options[3] = EncodableValue("demo-marrowstanza");
    return pigeon_values::MakeRecord(pigeon_values::SerializerForChannel(kCore),
                                     "PigeonFirebaseOptions", options);
  }

  firebase::testing::TempDir runtime_;
  std::string socket_;
  std::map<std::string, std::string> environment_;
  int runs_ = 0;
};

TEST_F(HostTest, CoreChannelsAnswerThroughTheRelay) {
  auto host = Start();
  auto client = Connect(host.get());
  ASSERT_TRUE(client);
  const std::string core = kCore, app = kApp;

  EXPECT_EQ(
      pigeon_values::ToJson(Pigeon(client.get(), core + "initializeCore", {})),
      "[]");
  EncodableValue created = Pigeon(client.get(), core + "initializeApp",
                                  {EncodableValue("b"), Options("key-b")});
  ASSERT_TRUE(pigeon_values::AsRecord(created));
  EXPECT_EQ(pigeon_values::AsRecord(created)->name, "PigeonInitializeResponse");
  Pigeon(client.get(), core + "initializeApp",
         {EncodableValue("a"), Options("key-a")});
  // The same name again keeps the first app's options.
  EncodableValue again = Pigeon(client.get(), core + "initializeApp",
                                {EncodableValue("b"), Options("other")});
  EXPECT_NE(pigeon_values::ToJson(again).find("key-b"), std::string::npos);

  EncodableValue apps = Pigeon(client.get(), core + "initializeCore", {});
  std::string listed = pigeon_values::ToJson(apps);
  EXPECT_LT(listed.find("\"a\""), listed.find("\"b\"")) << listed;

  // Without a configuration file beside the executable: an error list.
  std::string error;
  auto options =
      client->Call(core + "optionsFromResource",
                   Encode(core, EncodableValue(EncodableList{})), 10s, &error);
  ASSERT_TRUE(options && !options->empty()) << error;
  EXPECT_NE(
      pigeon_values::ToJson(*Decode(core, *options)).find("no-config-file"),
      std::string::npos);
  EXPECT_EQ(Pigeon(client.get(), app + "setAutomaticDataCollectionEnabled",
                   {EncodableValue("a"), EncodableValue(true)}),
            EncodableValue());
  EXPECT_EQ(Pigeon(client.get(), app + "delete", {EncodableValue("a")}),
            EncodableValue());

  // A null argument: the error list, not an answer.
  auto answer =
      client->Call(app + "delete",
                   Encode(app, EncodableValue(EncodableList{EncodableValue()})),
                   10s, &error);
  ASSERT_TRUE(answer);
  EXPECT_EQ(pigeon_values::ToJson(*Decode(app, *answer)),
            R"(["app_name_arg unexpectedly null.","Error",null])");

  host->Signal(SIGTERM);
  EXPECT_EQ(host->Wait(20s), 0);
}

TEST_F(HostTest, UnreadableMessagesGetEmptyAnswersAndTheHostKeepsServing) {
  auto host = Start();
  auto client = Connect(host.get());
  ASSERT_TRUE(client);
  std::string error;
  // A record code followed by something that is not a list.
  auto answer =
      client->Call(std::string(kCore) + "initializeApp",
                   {0x0c, 0x02, 0x07, 0x01, 'x', 0x80, 0x03}, 10s, &error);
  ASSERT_TRUE(answer) << error;
  EXPECT_TRUE(answer->empty());
  answer = client->Call("no.such.channel", {0x00}, 10s, &error);
  ASSERT_TRUE(answer) << error;
  EXPECT_TRUE(answer->empty());

  // A frame the relay cannot follow ends that connection only.
  std::vector<uint8_t> garbage = {0xff, 0xff, 0xff, 0xff, 1, 2, 3};
  ASSERT_TRUE(client->Write(garbage));
  auto frame = client->ReadFrame(10s);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->kind, relay::Kind::kError);

  auto fresh = Connect();
  ASSERT_TRUE(fresh);
  EXPECT_EQ(pigeon_values::ToJson(
                Pigeon(fresh.get(), std::string(kCore) + "initializeCore", {})),
            "[]");
  EXPECT_NE(host->Errors().find("Unable to decode message on channel"),
            std::string::npos);
}

// 10,000 messages of random bytes and random well-formed values on the
// served channels, sent 50 at a time: every one is answered exactly once,
// nothing crashes, and the host answers normally afterwards.
TEST_F(HostTest, RandomMessagesAreAllAnsweredAndTheHostSurvives) {
  auto host = Start();
  auto client = Connect(host.get());
  ASSERT_TRUE(client);
  const std::vector<std::string> channels = {
      std::string(kCore) + "initializeApp",
      std::string(kCore) + "initializeCore",
      std::string(kCore) + "optionsFromResource",
      std::string(kApp) + "delete",
      std::string(kApp) + "setAutomaticDataCollectionEnabled",
      "dev.flutter.pigeon.firebase_auth_platform_interface.FirebaseAuthHostApi."
      "signOut",
      "dev.flutter.pigeon.firebase_auth_platform_interface."
      "FirebaseAuthUserHostApi.reload",
      "no.such.channel"};
  std::mt19937 random(20261216);  // fixed: a failure replays exactly
  auto random_value = [&](auto& self, int depth) -> EncodableValue {
    switch (random() % (depth > 2 ? 5 : 8)) {
      case 0:
        return EncodableValue();
      case 1:
        return EncodableValue(random() % 2 == 0);
      case 2:
        return EncodableValue(static_cast<int32_t>(random()));
      case 3:
        return EncodableValue(std::string(random() % 6, 'a' + random() % 26));
      case 4:
        return EncodableValue(static_cast<double>(random()) / 7);
      default: {
        EncodableList list(random() % 15);
        for (auto& element : list) element = self(self, depth + 1);
        if (random() % 3 == 0) {
          auto& core = pigeon_values::SerializerForChannel(kCore);
          return pigeon_values::MakeRecord(core,
                                           random() % 2
                                               ? "PigeonFirebaseOptions"
                                               : "PigeonInitializeResponse",
                                           list);
        }
        return EncodableValue(list);
      }
    }
  };
  uint32_t id = 1000;
  for (int batch = 0; batch < 200; ++batch) {
    std::set<uint32_t> waiting;
    for (int i = 0; i < 50; ++i) {
      const std::string& channel = channels[random() % channels.size()];
      std::vector<uint8_t> payload;
      if (random() % 2 == 0) {
        payload.resize(random() % 48);
        for (auto& byte : payload) byte = static_cast<uint8_t>(random());
      } else {
        payload = Encode(channel, random_value(random_value, 0));
      }
      ASSERT_TRUE(client->Write(relay::Encode(
          relay::Frame{relay::Kind::kMessage, ++id, channel, payload})));
      waiting.insert(id);
    }
    while (!waiting.empty()) {
      auto frame = client->ReadFrame(30s);
      ASSERT_TRUE(frame) << "batch " << batch << ": " << waiting.size()
                         << " answers missing";
      ASSERT_EQ(frame->kind, relay::Kind::kReply);
      ASSERT_EQ(waiting.erase(frame->id), 1u) << "answer to " << frame->id;
    }
  }
  EXPECT_TRUE(std::holds_alternative<EncodableList>(
      Pigeon(client.get(), std::string(kCore) + "initializeCore", {})));
  host->Signal(SIGTERM);
  EXPECT_EQ(host->Wait(20s), 0);
}

TEST_F(HostTest, SecondLaunchHandsOverAndEndsWithZero) {
  auto first = Start();
  auto client = Connect(first.get());
  ASSERT_TRUE(client);
  std::string error;
  ASSERT_TRUE(client->Subscribe("protocol_handler", 10s, &error)) << error;
  EXPECT_EQ(Window(client.get(), "isVisible"), EncodableValue(false));

  auto second = Start({"marrowstanza://open/42", "more"});
  EXPECT_EQ(second->Wait(20s), 0);
  auto launch = client->NextHostMessage(10s);
  ASSERT_TRUE(launch);
  auto call = flutter::StandardMethodCodec::GetInstance().DecodeMethodCall(
      launch->payload);
  ASSERT_TRUE(call);
  EXPECT_EQ(call->method_name(), "onProtocolUrlReceived");
  EXPECT_EQ(*call->arguments(), EncodableValue("marrowstanza://open/42"));
  // Brought forward: the hidden window is shown.
  EXPECT_EQ(Window(client.get(), "isVisible"), EncodableValue(true));
  EXPECT_EQ(first->Wait(0ms), std::nullopt);  // still running
}

TEST_F(HostTest, LaunchDuringStartUpWaitsForTheFirstInstance) {
  auto first = Start();
  // The second launch comes before the first has its window.
  auto second = Start({"marrowstanza://early"});
  EXPECT_EQ(second->Wait(20s), 0) << second->Errors();
  auto client = Connect(first.get());
  ASSERT_TRUE(client);
  // Whichever of the two took the lock runs; the other handed over and
  // showed its window, which nothing else shows.
  EXPECT_EQ(Window(client.get(), "isVisible"), EncodableValue(true));
}

TEST_F(HostTest, MissingInterfaceLibraryEndsWithOne) {
  namespace fs = std::filesystem;
  std::string folder = runtime_.Join("incomplete");
  fs::create_directories(folder + "/data/flutter_assets");
  std::ofstream(folder + "/data/icudtl.dat").put('\0');
  for (const auto& entry : fs::directory_iterator(RunFolder("relay"))) {
    if (entry.is_regular_file()) {
      fs::copy_file(entry.path(),
                    folder + "/" + entry.path().filename().string());
    }
  }
  auto host = Start({}, folder);
  EXPECT_EQ(host->Wait(20s), 1);
  EXPECT_NE(host->Errors().find("Failed to create view controller."),
            std::string::npos)
      << host->Errors();
  EXPECT_FALSE(fs::exists(socket_));
}

TEST_F(HostTest, PluginsRegisterOnceEachInTheTableOrder) {
  std::string log = runtime_.Join("plugins.log");
  environment_["MARROWSTANZA_PLUGIN_LOG"] = log;
  auto host = Start();
  auto client = Connect(host.get());
  ASSERT_TRUE(client);
  EXPECT_EQ(Window(client.get(), "close"), EncodableValue());
  EXPECT_EQ(host->Wait(20s), 0);
  std::ifstream in(log);
  std::vector<std::string> order;
  for (std::string line; std::getline(in, line);) order.push_back(line);
  // The table's rows without the two plugins of the executable itself
  // (rows 2 and 3), which answer on their channels instead.
  EXPECT_EQ(
      order,
      (std::vector<std::string>{
          "DynamicColorPluginCApi", "FlutterInappwebviewWindowsPluginCApi",
          "ProtocolHandlerWindowsPluginCApi", "ScreenRetrieverPlugin",
          "SentryFlutterPlugin", "SharePlusWindowsPluginCApi",
          "Sqlite3FlutterLibsPlugin", "TrayManagerPlugin", "UrlLauncherWindows",
          "VclibsPluginCApi", "WindowManagerPlugin"}));
}

TEST_F(HostTest, SignalsCloseTheWindowAndEndWithZero) {
  for (int signal_number : {SIGTERM, SIGINT}) {
    auto host = Start();
    ASSERT_TRUE(Connect(host.get()));
    host->Signal(signal_number);
    EXPECT_EQ(host->Wait(20s), 0) << signal_number;
    EXPECT_FALSE(std::filesystem::exists(socket_));
    EXPECT_FALSE(std::filesystem::exists(runtime_.Join("Marrowstanza.window")));
  }
}

}  // namespace
