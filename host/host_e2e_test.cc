// The real host executable, driven through the relay interface program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "firebase/browser/url_encoding.h"
#include "host/host_process.h"
#include "interface/pigeon_values.h"
#include "interface/relay_client.h"
#include "platform/flutter/method_call.h"
#include "platform/flutter/standard_method_codec.h"
#include "testing/emulator_oob_codes.h"
#include "testing/fake_oauth_provider.h"
#include "testing/provider_sign_in.h"
#include "testing/temp_dir.h"
#include "testing/test_services.h"

namespace {

using flutter::EncodableList;
using flutter::EncodableValue;
using host_testing::HostProcess;
using namespace std::chrono_literals;

constexpr char kCore[] = "dev.flutter.pigeon.FirebaseCoreHostApi.";
constexpr char kApp[] = "dev.flutter.pigeon.FirebaseAppHostApi.";
constexpr char kAuth[] =
    "dev.flutter.pigeon.firebase_auth_platform_interface.FirebaseAuthHostApi.";
constexpr char kUser[] =
    "dev.flutter.pigeon.firebase_auth_platform_interface."
    "FirebaseAuthUserHostApi.";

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
    std::string address = firebase::test::EmulatorAddress();
    std::string port = address.substr(address.rfind(':') + 1);
    // Every app goes to the emulator (or to nothing), never to the
    // production services.
    environment_ = {{"XDG_RUNTIME_DIR", runtime_.path()},
                    {"MARROWSTANZA_RELAY_SOCKET", socket_},
                    {"USE_AUTH_EMULATOR", "1"},
                    {"AUTH_EMULATOR_PORT", address.empty() ? "9" : port},
                    {"TSAN_OPTIONS",
                     std::string("suppressions=") + GLIB_TSAN_SUPPRESSIONS}};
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

  // Creates the app "e2e" against the emulator; false (and the test is
  // skipped) without one.
  bool AuthApp(relay::Client* client) {
    std::string address = firebase::test::EmulatorAddress();
    if (address.empty()) return false;
    Pigeon(client, std::string(kCore) + "initializeApp",
           {EncodableValue(app_name_), Options("e2e-key")});
    EXPECT_EQ(
        Pigeon(client, std::string(kAuth) + "useEmulator",
               {App(), EncodableValue(address.substr(0, address.rfind(':'))),
                EncodableValue(static_cast<int64_t>(
                    std::stoi(address.substr(address.rfind(':') + 1))))}),
        EncodableValue());
    return true;
  }

  // Tests running side by side share the Secret Service: each has an app
  // name of its own, under which its user is stored.
  EncodableValue App() const {
    return pigeon_values::MakeRecord(
        pigeon_values::SerializerForChannel(kAuth), "AuthPigeonFirebaseApp",
        {EncodableValue(app_name_), EncodableValue(), EncodableValue()});
  }

  static std::string Email(const std::string& what) {
    return what + "-" + std::to_string(getpid()) + "-" +
           std::to_string(
               std::chrono::steady_clock::now().time_since_epoch().count()) +
           "@example.com";
  }

  // Subscribes to the stream `register_method` names and listens to it.
  std::string Stream(relay::Client* client,
                     const std::string& register_method) {
    EncodableValue name =
        Pigeon(client, std::string(kAuth) + register_method, {App()});
    const auto* channel = std::get_if<std::string>(&name);
    if (channel == nullptr) {
      ADD_FAILURE() << pigeon_values::ToJson(name);
      return "";
    }
    std::string error;
    EXPECT_TRUE(client->Subscribe(*channel, 10s, &error)) << error;
    auto answer = client->Call(*channel, MethodCall("listen"), 10s, &error);
    EXPECT_TRUE(answer && !answer->empty() && (*answer)[0] == 0) << error;
    return *channel;
  }

  // The hand-over's frames reach the running instance after the second
  // launch may have ended: its window comes forward soon, not at once.
  bool BecomesVisible(relay::Client* client) {
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (Window(client, "isVisible") != EncodableValue(true)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }

  // The "user" of the next event on `channel`: null, or the uid.
  std::optional<std::string> NextUser(relay::Client* client,
                                      const std::string& channel) {
    for (;;) {
      // The streams' events may arrive in either order: an event of
      // another channel waits for its own reader.
      std::optional<relay::Frame> event;
      std::deque<relay::Frame>& early = early_events_[{client, channel}];
      if (!early.empty()) {
        event = std::move(early.front());
        early.pop_front();
      } else {
        event = client->NextHostMessage(20s);
      }
      if (!event) {
        ADD_FAILURE() << "no event on " << channel;
        return "(none)";
      }
      if (event->channel != channel) {
        early_events_[{client, event->channel}].push_back(std::move(*event));
        continue;
      }
      auto value = pigeon_values::Decode(
          event->payload.data() + 1, event->payload.size() - 1,
          pigeon_values::SerializerForChannel(channel));
      const auto* map =
          value ? std::get_if<flutter::EncodableMap>(&*value) : nullptr;
      if (map == nullptr || !map->count(EncodableValue("user"))) {
        ADD_FAILURE() << "not a user event";
        return "(bad)";
      }
      const EncodableValue& user = map->at(EncodableValue("user"));
      if (std::holds_alternative<std::monostate>(user)) return std::nullopt;
      const auto& info =
          std::get<EncodableList>(std::get<EncodableList>(user)[0]);
      return std::get<std::string>(info[0]);
    }
  }

  // The uid in a PigeonUserCredential.
  static std::string Uid(const EncodableValue& credential) {
    const auto* record = pigeon_values::AsRecord(credential);
    if (record == nullptr) return "(not a credential)";
    const auto* details = pigeon_values::AsRecord(record->fields[0]);
    const auto* info = pigeon_values::AsRecord(details->fields[0]);
    return std::get<std::string>(info->fields[0]);
  }

  firebase::test::TempDir runtime_;
  const std::string app_name_ =
      "e2e-" + std::to_string(getpid()) + "-" +
      std::to_string(
          std::chrono::steady_clock::now().time_since_epoch().count());
  std::string socket_;
  std::map<std::string, std::string> environment_;
  // Events read while waiting for another channel's, per client.
  std::map<std::pair<relay::Client*, std::string>, std::deque<relay::Frame>>
      early_events_;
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
  EXPECT_EQ(host->Wait(20s), 0) << host->Errors();
}

// The interface code gets the command line without the program name; an
// argument that is not valid text is an empty string in its place.
TEST_F(HostTest, ArgumentsReachTheInterfaceInPlace) {
  auto host = Start({"first", "bad\xff", "", "last"});
  ASSERT_TRUE(Connect(host.get()));
  // The line is shown by the main thread, maybe after the relay listens.
  const std::string line = R"(relay: arguments ["first", "", "", "last"])";
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (host->Output().find(line) == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_NE(host->Output().find(line), std::string::npos) << host->Output();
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
  EXPECT_EQ(host->Wait(20s), 0) << host->Errors();
}

TEST_F(HostTest, SecondLaunchHandsOverAndEndsWithZero) {
  auto first = Start();
  auto client = Connect(first.get());
  ASSERT_TRUE(client);
  std::string error;
  ASSERT_TRUE(client->Subscribe("protocol_handler", 10s, &error)) << error;
  EXPECT_EQ(Window(client.get(), "isVisible"), EncodableValue(false));

  auto second = Start({"marrowstanza://open/42", "more"});
  EXPECT_EQ(second->Wait(20s), 0) << second->Errors();
  auto launch = client->NextHostMessage(10s);
  ASSERT_TRUE(launch);
  auto call = flutter::StandardMethodCodec::GetInstance().DecodeMethodCall(
      launch->payload);
  ASSERT_TRUE(call);
  EXPECT_EQ(call->method_name(), "onProtocolUrlReceived");
  EXPECT_EQ(*call->arguments(), EncodableValue("marrowstanza://open/42"));
  // Brought forward: the hidden window is shown.
  EXPECT_TRUE(BecomesVisible(client.get()));
  EXPECT_EQ(first->Wait(0ms), std::nullopt);  // still running
}

// A launch that cannot have the lock at all runs alone; it still finds a
// running instance's window first, hands over to it and ends as a second
// launch does.
TEST_F(HostTest, ALaunchRunningAloneHandsOverToAWindowItFinds) {
  auto first = Start();
  auto client = Connect(first.get());
  ASSERT_TRUE(client);
  std::string error;
  ASSERT_TRUE(client->Subscribe("protocol_handler", 10s, &error)) << error;
  // The first instance keeps its lock on the file it opened; the next
  // launch finds a folder at that name and cannot lock anything.
  const std::string lock = runtime_.Join("PelkoraMutex.lock");
  ASSERT_TRUE(std::filesystem::remove(lock));
  ASSERT_TRUE(std::filesystem::create_directory(lock));

  auto second = Start({"marrowstanza://alone"});
  EXPECT_EQ(second->Wait(20s), 0) << second->Errors();
  EXPECT_NE(second->Errors().find("Single instance: cannot open"),
            std::string::npos)
      << second->Errors();
  auto launch = client->NextHostMessage(10s);
  ASSERT_TRUE(launch);
  auto call = flutter::StandardMethodCodec::GetInstance().DecodeMethodCall(
      launch->payload);
  ASSERT_TRUE(call);
  EXPECT_EQ(*call->arguments(), EncodableValue("marrowstanza://alone"));
  EXPECT_EQ(first->Wait(0ms), std::nullopt);  // still running
}

TEST_F(HostTest, LaunchDuringStartUpWaitsForTheFirstInstance) {
  auto first = Start();
  // The second launch comes before the first has its window. Whichever of
  // the two takes the lock runs; the other waits for its window, hands
  // over and ends with 0.
  auto second = Start({"marrowstanza://early"});
  auto deadline = std::chrono::steady_clock::now() + 20s;
  HostProcess* ended = nullptr;
  HostProcess* running = nullptr;
  while (ended == nullptr && std::chrono::steady_clock::now() < deadline) {
    if (first->Wait(10ms)) ended = first.get(), running = second.get();
    if (!ended && second->Wait(10ms))
      ended = second.get(), running = first.get();
  }
  ASSERT_NE(ended, nullptr);
  EXPECT_EQ(ended->Wait(0ms), 0) << ended->Errors();
  auto client = Connect(running);
  ASSERT_TRUE(client);
  // The hand-over showed the window, which nothing else shows.
  EXPECT_TRUE(BecomesVisible(client.get()));
  EXPECT_EQ(running->Wait(0ms), std::nullopt);
}

// The first instance lets go of its lock at the very end of its shutdown,
// after its window has gone. A launch in between (this test plays the
// ending instance: the lock held, no window) keeps trying the lock and,
// once it is free, runs as the first instance.
TEST_F(HostTest, LaunchDuringShutdownBecomesTheFirstInstance) {
  int lock = open(runtime_.Join("PelkoraMutex.lock").c_str(),
                  O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
  auto host = Start({"marrowstanza://late"});
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(host->Wait(0ms), std::nullopt) << host->Errors();
  EXPECT_FALSE(std::filesystem::exists(socket_));  // not running yet
  close(lock);  // the previous instance has ended

  auto client = Connect(host.get());
  ASSERT_TRUE(client);
  EXPECT_EQ(Window(client.get(), "isVisible"), EncodableValue(false));
  host->Signal(SIGTERM);
  EXPECT_EQ(host->Wait(20s), 0) << host->Errors();
}

// A stopped first instance (kill -STOP) takes no connections and reads
// nothing. Launches still end with 0 within their deadline: one whose
// arguments outgrow the socket's buffer, then ten more, the last of which
// finds the window's queue of connections full.
TEST_F(HostTest, LaunchesEndWhileTheFirstInstanceIsStopped) {
  auto first = Start();
  ASSERT_TRUE(Connect(first.get()));
  first->Signal(SIGSTOP);
  const std::string large(120 * 1024, 'x');
  std::vector<std::vector<std::string>> launches = {{large, large, large}};
  for (int i = 0; i < 10; ++i) {
    launches.push_back({"marrowstanza://stopped/" + std::to_string(i)});
  }
  for (size_t i = 0; i < launches.size(); ++i) {
    auto launch = Start(launches[i]);
    // Generous: only a launch that hangs goes past it.
    EXPECT_EQ(launch->Wait(30s), 0) << "launch " << i;
  }
  first->Signal(SIGCONT);
  first->Signal(SIGTERM);
  EXPECT_EQ(first->Wait(20s), 0) << first->Errors();
}

// As the entry point and Windows do: an argument that is not valid UTF-8
// is handed over as an empty string in its place.
TEST_F(HostTest, HandedOverArgumentsThatAreNotTextArriveEmpty) {
  auto first = Start();
  auto client = Connect(first.get());
  ASSERT_TRUE(client);
  std::string error;
  ASSERT_TRUE(client->Subscribe("protocol_handler", 10s, &error)) << error;
  auto second = Start({"marrowstanza://\xff\xfe", "x"});
  EXPECT_EQ(second->Wait(20s), 0) << second->Errors();
  auto launch = client->NextHostMessage(10s);
  ASSERT_TRUE(launch);
  auto call = flutter::StandardMethodCodec::GetInstance().DecodeMethodCall(
      launch->payload);
  ASSERT_TRUE(call);
  EXPECT_EQ(call->method_name(), "onProtocolUrlReceived");
  EXPECT_EQ(*call->arguments(), EncodableValue(""));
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
  EXPECT_EQ(host->Wait(20s), 0) << host->Errors();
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

// One client asks for 3 MiB of answers and subscribes to a stream, and
// reads none of it. Another client's calls are still answered, and SIGTERM
// still ends the host (the figures are printed, not asserted).
TEST_F(HostTest, AClientThatNeverReadsStallsNothing) {
  auto host = Start();
  auto stuck = Connect(host.get());
  ASSERT_TRUE(stuck);
  const std::string language = std::string(kAuth) + "setLanguageCode";
  Pigeon(stuck.get(), std::string(kCore) + "initializeApp",
         {EncodableValue(app_name_), Options("e2e-key")});
  Stream(stuck.get(), "registerAuthStateListener");
  std::vector<uint8_t> large =
      Encode(kAuth, EncodableValue(EncodableList{
                        App(), EncodableValue(std::string(16 << 10, 'x'))}));
  for (uint32_t id = 1000; id < 1200; ++id) {
    ASSERT_TRUE(stuck->Write(relay::Encode(
        relay::Frame{relay::Kind::kMessage, id, language, large})));
  }

  auto other = Connect(host.get());
  ASSERT_TRUE(other);
  std::vector<uint8_t> small =
      Encode(kAuth, EncodableValue(EncodableList{App(), EncodableValue("en")}));
  std::vector<double> micros;
  for (int i = 0; i < 50; ++i) {
    std::string error;
    auto start = std::chrono::steady_clock::now();
    auto answer = other->Call(language, small, 5s, &error);
    if (!answer || answer->empty()) {
      ADD_FAILURE() << "call " << i << ": " << error;
      break;
    }
    micros.push_back(std::chrono::duration<double, std::micro>(
                         std::chrono::steady_clock::now() - start)
                         .count());
  }
  auto start = std::chrono::steady_clock::now();
  host->Signal(SIGTERM);
  EXPECT_EQ(host->Wait(10s), 0) << host->Errors();
  auto ended = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  std::cout << "setLanguageCode while a client never reads: p50 "
            << micros[micros.size() / 2] << " us, max " << micros.back()
            << " us; SIGTERM to exit " << ended.count() << " ms" << std::endl;
}

// A socket bound at `path`: listening (someone answers), or closed at
// once (left by a process that did not end well). The descriptor of the
// listening one, else -1.
int SocketAt(const std::string& path, bool listening) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      (listening && listen(fd, 4) != 0)) {
    ADD_FAILURE() << "cannot make a socket at " << path;
  }
  if (listening) return fd;
  close(fd);
  return -1;
}

// The relay takes no one's path: not a file, not a socket someone answers
// on, not another user's socket; only its own socket that no one answers
// on. When it ends it removes the path only if that still names its socket.
TEST_F(HostTest, TheRelayReplacesOnlyItsOwnDeadSocket) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    std::function<int()> make;  // what it leaves at the path; a descriptor
    bool replaced;
  };
  const Case cases[] = {
      {"a file",
       [&] {
         std::ofstream(socket_) << "keep me";
         return -1;
       },
       false},
      {"a live socket", [&] { return SocketAt(socket_, true); }, false},
      {"another user's dead socket",
       [&] {
         SocketAt(socket_, false);
         if (chown(socket_.c_str(), 65534, 65534) != 0) {
           fs::remove(socket_);  // not root: a row this run cannot make
         }
         return -1;
       },
       false},
      {"its own dead socket", [&] { return SocketAt(socket_, false); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int kept = c.make();
    if (!fs::exists(fs::symlink_status(socket_))) continue;
    auto identity = [&] {
      struct stat info {};
      lstat(socket_.c_str(), &info);
      return std::make_pair(info.st_ino, info.st_uid);
    };
    auto before = identity();
    auto host = Start();
    if (c.replaced) {
      auto client = Connect(host.get());
      ASSERT_TRUE(client);
      EXPECT_EQ(pigeon_values::ToJson(Pigeon(
                    client.get(), std::string(kCore) + "initializeCore", {})),
                "[]");
    } else {
      const std::string refused = "relay: cannot listen on " + socket_;
      auto deadline = std::chrono::steady_clock::now() + 10s;
      while (host->Output().find(refused) == std::string::npos &&
             std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
      }
      EXPECT_NE(host->Output().find(refused), std::string::npos)
          << host->Output();
    }
    host->Signal(SIGTERM);
    EXPECT_EQ(host->Wait(20s), 0) << host->Errors();
    if (c.replaced) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(socket_)));
    } else {
      EXPECT_EQ(identity(), before);
    }
    if (kept >= 0) close(kept);
    fs::remove(socket_);
  }

  // Its socket replaced while it ran: the new one stays.
  auto host = Start();
  ASSERT_TRUE(Connect(host.get()));
  fs::remove(socket_);
  int other = SocketAt(socket_, true);
  host->Signal(SIGTERM);
  EXPECT_EQ(host->Wait(20s), 0) << host->Errors();
  EXPECT_TRUE(fs::is_socket(socket_));
  close(other);
}

TEST_F(HostTest, SignInFlowsReachBothStreams) {
  auto host = Start();
  auto client = Connect(host.get());
  ASSERT_TRUE(client);
  if (!AuthApp(client.get())) GTEST_SKIP() << "no local auth emulator";
  std::string state = Stream(client.get(), "registerAuthStateListener");
  std::string token = Stream(client.get(), "registerIdTokenListener");
  EXPECT_EQ(state, "firebase_auth_plugin/auth-state/" + app_name_);
  EXPECT_EQ(NextUser(client.get(), state), std::nullopt);
  EXPECT_EQ(NextUser(client.get(), token), std::nullopt);

  const std::string email = Email("flows");
  const std::string auth = kAuth;
  std::string uid =
      Uid(Pigeon(client.get(), auth + "createUserWithEmailAndPassword",
                 {App(), EncodableValue(email), EncodableValue("secret-1")}));
  EXPECT_EQ(NextUser(client.get(), state), uid);
  EXPECT_EQ(NextUser(client.get(), token), uid);

  EncodableValue id_token =
      Pigeon(client.get(), std::string(kUser) + "getIdToken",
             {App(), EncodableValue(false)});
  ASSERT_TRUE(pigeon_values::AsRecord(id_token));
  EXPECT_FALSE(
      std::get<std::string>(pigeon_values::AsRecord(id_token)->fields[0])
          .empty());

  EXPECT_EQ(Pigeon(client.get(), auth + "signOut", {App()}), EncodableValue());
  EXPECT_EQ(NextUser(client.get(), state), std::nullopt);
  EXPECT_EQ(NextUser(client.get(), token), std::nullopt);

  // A wrong password: an error list, and no event.
  std::string error;
  auto wrong = client->Call(
      auth + "signInWithEmailAndPassword",
      Encode(auth, EncodableValue(EncodableList{App(), EncodableValue(email),
                                                EncodableValue("wrong")})),
      30s, &error);
  ASSERT_TRUE(wrong && !wrong->empty()) << error;
  std::optional<EncodableValue> decoded = Decode(auth, *wrong);
  ASSERT_TRUE(decoded);
  const auto* list = std::get_if<EncodableList>(&*decoded);
  ASSERT_TRUE(list != nullptr);
  EXPECT_EQ(list->size(), 3u) << pigeon_values::ToJson(EncodableValue(*list));

  EXPECT_EQ(
      Uid(Pigeon(client.get(), auth + "signInWithEmailAndPassword",
                 {App(), EncodableValue(email), EncodableValue("secret-1")})),
      uid);
  EXPECT_EQ(NextUser(client.get(), state), uid);
  EXPECT_EQ(NextUser(client.get(), token), uid);
  EXPECT_EQ(pigeon_values::ToJson(Pigeon(client.get(),
                                         auth + "fetchSignInMethodsForEmail",
                                         {App(), EncodableValue(email)})),
            R"(["password"])");

  host->Signal(SIGTERM);
  EXPECT_EQ(host->Wait(20s), 0) << host->Errors();
}

// A sign-in with a provider through the real host: the client in the
// services configuration file beside the executable, a real browser, the
// fake provider, the emulator; the host's close ends a flow in progress.
TEST_F(HostTest, ProviderSignInThroughTheRelay) {
  namespace fs = std::filesystem;
  std::string folder = runtime_.Join("signin");
  fs::copy(RunFolder("relay"), folder, fs::copy_options::recursive);
  firebase::test::FakeOAuthProvider provider("desktop-client-1");
  provider.set_account("relay-" + std::to_string(getpid()), Email("relay"));
  std::ofstream(folder + "/google-services-desktop.json")
      << firebase::test::SignInConfig("google.com", provider,
                                      firebase::test::TestBrowser());
  auto host = Start({}, folder);
  auto client = Connect(host.get());
  ASSERT_TRUE(client);
  if (!AuthApp(client.get())) GTEST_SKIP() << "no local auth emulator";
  std::string state = Stream(client.get(), "registerAuthStateListener");
  EXPECT_EQ(NextUser(client.get(), state), std::nullopt);

  const std::string auth = kAuth;
  const EncodableValue google = pigeon_values::MakeRecord(
      pigeon_values::SerializerForChannel(kAuth), "PigeonSignInProvider",
      {EncodableValue("google.com"), EncodableValue(), EncodableValue()});
  EncodableValue credential =
      Pigeon(client.get(), auth + "signInWithProvider", {App(), google});
  std::string uid = Uid(credential);
  EXPECT_FALSE(uid.empty());
  EXPECT_EQ(NextUser(client.get(), state), uid);
  const auto* record = pigeon_values::AsRecord(credential);
  ASSERT_TRUE(record != nullptr);
  const auto* additional = pigeon_values::AsRecord(record->fields[1]);
  ASSERT_TRUE(additional != nullptr);
  EXPECT_EQ(additional->fields[1], EncodableValue("google.com"));
  const auto* provider_credential = pigeon_values::AsRecord(record->fields[2]);
  ASSERT_TRUE(provider_credential != nullptr);
  EXPECT_EQ(provider_credential->fields[0], EncodableValue("google.com"));

  // A flow whose browser never comes back, ended by the host's close.
  std::ofstream(folder + "/google-services-desktop.json")
      << firebase::test::SignInConfig("google.com", provider,
                                      firebase::test::IdleBrowser());
  std::optional<std::vector<uint8_t>> answer;
  std::thread waiting([&] {
    std::string error;
    answer =
        client->Call(auth + "signInWithProvider",
                     Encode(auth, EncodableValue(EncodableList{App(), google})),
                     30s, &error);
  });
  std::this_thread::sleep_for(1s);
  host->Signal(SIGTERM);
  EXPECT_EQ(host->Wait(20s), 0) << host->Errors();
  waiting.join();
  // Answered "cancelled" if the answer got out before the engine went.
  if (answer && !answer->empty()) {
    std::optional<EncodableValue> decoded = Decode(auth, *answer);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(pigeon_values::ToJson(*decoded).find("\"cancelled\""), 1u)
        << pigeon_values::ToJson(*decoded);
  }
}

// A phone sign-in through the relay with the real host: the
// verification's event channel, the code the emulator "sent", the
// credential map; a second verification cancelled with its stream, a
// third ended by the host's close.
TEST_F(HostTest, PhoneSignInThroughTheRelay) {
  auto host = Start();
  auto client = Connect(host.get());
  ASSERT_TRUE(client);
  if (!AuthApp(client.get())) GTEST_SKIP() << "no local auth emulator";
  const std::string state = Stream(client.get(), "registerAuthStateListener");
  ASSERT_EQ(NextUser(client.get(), state), std::nullopt);
  const std::string auth = kAuth;
  // Asks for a verification and listens to its channel; the channel.
  auto verify = [&](const std::string& number) {
    EncodableList request(6);
    request[0] = EncodableValue(number);
    request[1] = EncodableValue(int64_t{600000});
    EncodableValue name = Pigeon(
        client.get(), auth + "verifyPhoneNumber",
        {App(),
         pigeon_values::MakeRecord(pigeon_values::SerializerForChannel(auth),
                                   "PigeonVerifyPhoneNumberRequest", request)});
    const auto* channel = std::get_if<std::string>(&name);
    EXPECT_TRUE(channel != nullptr &&
                channel->rfind("firebase_auth_plugin/phone/", 0) == 0)
        << pigeon_values::ToJson(name);
    if (channel == nullptr) return std::string();
    std::string error;
    EXPECT_TRUE(client->Subscribe(*channel, 10s, &error)) << error;
    auto listened = client->Call(*channel, MethodCall("listen"), 10s, &error);
    EXPECT_TRUE(listened && !listened->empty() && (*listened)[0] == 0) << error;
    return *channel;
  };
  // The next event of `channel` as JSON; "end" for the stream's end.
  auto next = [&](const std::string& channel) -> std::string {
    std::optional<relay::Frame> event;
    while ((event = client->NextHostMessage(30s)) &&
           event->channel != channel) {
      early_events_[{client.get(), event->channel}].push_back(*event);
    }
    if (!event) return "(none)";
    if (event->payload.empty()) return "end";
    auto value = pigeon_values::Decode(
        event->payload.data() + 1, event->payload.size() - 1,
        pigeon_values::SerializerForChannel(channel));
    return value ? pigeon_values::ToJson(*value) : "(unreadable)";
  };
  auto verification_id = [](const std::string& event) {
    const std::string key = "\"verificationId\":\"";
    size_t at = event.find(key);
    if (at == std::string::npos) return std::string();
    at += key.size();
    return event.substr(at, event.find('"', at) - at);
  };

  const std::string number = firebase::test::UniquePhoneNumber();
  const std::string channel = verify(number);
  const std::string sent = next(channel);
  EXPECT_NE(sent.find("\"name\":\"Auth#phoneCodeSent\""), std::string::npos)
      << sent;
  const std::string id = verification_id(sent);
  ASSERT_FALSE(id.empty()) << sent;
  flutter::EncodableMap credential{
      {EncodableValue("signInMethod"), EncodableValue("phone")},
      {EncodableValue("verificationId"), EncodableValue(id)},
      {EncodableValue("smsCode"),
       EncodableValue(firebase::test::EmulatorVerificationCode(
           firebase::test::EmulatorAddress(), id))}};
  const std::string uid =
      Uid(Pigeon(client.get(), auth + "signInWithCredential",
                 {App(), EncodableValue(credential)}));
  EXPECT_FALSE(uid.empty());
  EXPECT_EQ(NextUser(client.get(), state), uid);

  // Cancelled with its stream: nothing more comes on it.
  std::string error;
  client->Call(channel, MethodCall("cancel"), 10s, &error);
  const std::string cancelled = verify(firebase::test::UniquePhoneNumber());
  EXPECT_NE(next(cancelled).find("Auth#phoneCodeSent"), std::string::npos);
  client->Call(cancelled, MethodCall("cancel"), 10s, &error);

  // Waiting for its time-out when the host closes: ended as cancelled if
  // the event got out before the engine went.
  const std::string waiting = verify(firebase::test::UniquePhoneNumber());
  EXPECT_NE(next(waiting).find("Auth#phoneCodeSent"), std::string::npos);
  host->Signal(SIGTERM);
  const std::string last = next(waiting);
  if (last != "(none)") {
    EXPECT_NE(last.find("\"code\":\"cancelled\""), std::string::npos) << last;
  }
  EXPECT_EQ(host->Wait(20s), 0) << host->Errors();
  std::optional<relay::Frame> stray;
  while ((stray = client->NextHostMessage(100ms))) {
    EXPECT_NE(stray->channel, cancelled) << "an event after the cancel";
  }
  const auto early = std::make_pair(client.get(), cancelled);
  EXPECT_TRUE(early_events_[early].empty()) << "an event after the cancel";
}

// The desktop road of an e-mail sign-in link: the user opens the mailed
// link, a web page on the continue URL hands it to the app's URL scheme,
// the system launches the host with it, and that second launch hands it
// to the running instance, whose interface code signs in with it.
TEST_F(HostTest, AnEmailLinkReachesTheRunningInstanceAndSignsIn) {
  auto host = Start();
  auto client = Connect(host.get());
  ASSERT_TRUE(client);
  if (!AuthApp(client.get())) GTEST_SKIP() << "no local auth emulator";
  std::string error;
  ASSERT_TRUE(client->Subscribe("protocol_handler", 10s, &error)) << error;
  const std::string state = Stream(client.get(), "registerAuthStateListener");
  ASSERT_EQ(NextUser(client.get(), state), std::nullopt);

  const std::string email = Email("link");
  EncodableList settings(8);
  settings[0] = EncodableValue("https://example.com/finish");
  settings[2] = EncodableValue(true);
  settings[5] = EncodableValue(false);
  EXPECT_EQ(Pigeon(client.get(), std::string(kAuth) + "sendSignInLinkToEmail",
                   {App(), EncodableValue(email),
                    pigeon_values::MakeRecord(
                        pigeon_values::SerializerForChannel(kAuth),
                        "PigeonActionCodeSettings", settings)}),
            EncodableValue());
  const firebase::test::OobCode mailed = firebase::test::LatestOobCode(
      firebase::test::EmulatorAddress(), email, "EMAIL_SIGNIN");
  ASSERT_FALSE(mailed.link.empty());

  const std::string url = "com.example.marrowstanza://finish?link=" +
                          firebase::browser::PercentEncode(mailed.link);
  auto second = Start({url});
  EXPECT_EQ(second->Wait(20s), 0) << second->Errors();
  std::optional<relay::Frame> launch;
  while ((launch = client->NextHostMessage(10s)) &&
         launch->channel != "protocol_handler") {
    early_events_[{client.get(), launch->channel}].push_back(*launch);
  }
  ASSERT_TRUE(launch);
  auto call = flutter::StandardMethodCodec::GetInstance().DecodeMethodCall(
      launch->payload);
  ASSERT_TRUE(call);
  EXPECT_EQ(call->method_name(), "onProtocolUrlReceived");
  const auto* received = std::get_if<std::string>(call->arguments());
  ASSERT_NE(received, nullptr);
  EXPECT_EQ(*received, url);

  EncodableValue credential =
      Pigeon(client.get(), std::string(kAuth) + "signInWithEmailLink",
             {App(), EncodableValue(email), EncodableValue(*received)});
  const std::string uid = Uid(credential);
  EXPECT_EQ(NextUser(client.get(), state), uid);
  // [user, additional user info (new user: true, ...), credential].
  const auto* additional =
      pigeon_values::AsRecord(pigeon_values::AsRecord(credential)->fields[1]);
  ASSERT_NE(additional, nullptr);
  EXPECT_EQ(additional->fields[0], EncodableValue(true));

  host->Signal(SIGTERM);
  EXPECT_EQ(host->Wait(20s), 0) << host->Errors();
}

// The user signed in just before the host is told to end is in the
// credential store when it has ended: the next start finds it.
TEST_F(HostTest, SigtermRightAfterASignInLosesNothing) {
  if (!firebase::test::PrivateKeyringAvailable()) {
    GTEST_SKIP() << "no private Secret Service (scripts/with-test-services)";
  }
  std::string email = Email("sigterm");
  std::string uid;
  {
    auto host = Start();
    auto client = Connect(host.get());
    ASSERT_TRUE(client);
    if (!AuthApp(client.get())) GTEST_SKIP() << "no local auth emulator";
    // As an interface does: the first state event comes once the stored
    // user has loaded. A sign-in during the load is saved twice, and the
    // exit drain can miss the second save: a fault still open.
    std::string first_state = Stream(client.get(), "registerAuthStateListener");
    ASSERT_EQ(NextUser(client.get(), first_state), std::nullopt);
    uid = Uid(Pigeon(
        client.get(), std::string(kAuth) + "createUserWithEmailAndPassword",
        {App(), EncodableValue(email), EncodableValue("secret-2")}));
    host->Signal(SIGTERM);
    EXPECT_EQ(host->Wait(20s), 0) << host->Errors();
  }
  auto host = Start();
  auto client = Connect(host.get());
  ASSERT_TRUE(client);
  ASSERT_TRUE(AuthApp(client.get()));
  std::string state = Stream(client.get(), "registerAuthStateListener");
  EXPECT_EQ(NextUser(client.get(), state), uid);
  Pigeon(client.get(), std::string(kAuth) + "signOut", {App()});
  host->Signal(SIGTERM);
  EXPECT_EQ(host->Wait(20s), 0) << host->Errors();
}

}  // namespace
