// The core channels driven with bytes as the interface code sends them,
// through the real messenger, with the app registry behind them.
#include "bridges/core/firebase_core_plugin.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bridges/core/firebase_core_plugin_c_api.h"
#include "firebase/app/app.h"
#include "firebase/app/app_registry.h"
#include "firebase/app/library_registry.h"
#include "testing/config_dir.h"
#include "testing/log_capture.h"
#include "testing/messenger_harness.h"
#include "testing/plugin_test.h"
#include "testing/wire_bytes.h"

namespace firebase_core_windows {
namespace {

using firebase::App;
using firebase::kDefaultAppName;
using firebase::test::ChannelReply;
using firebase::test::ConfigDir;
using firebase::test::LogCapture;
using firebase::test::MessengerHarness;
namespace wire = firebase::test::wire;

// Each channel name joins a prefix, the interface name and the method with dots, with no package
// word or suffix. The tests send raw bytes on these names, just as the interface code would.
constexpr char kInitializeApp[] =
    "dev.flutter.pigeon.FirebaseCoreHostApi.initializeApp";
constexpr char kInitializeCore[] =
    "dev.flutter.pigeon.FirebaseCoreHostApi.initializeCore";
constexpr char kOptionsFromResource[] =
    "dev.flutter.pigeon.FirebaseCoreHostApi.optionsFromResource";
constexpr char kSetDataCollection[] =
    "dev.flutter.pigeon.FirebaseAppHostApi.setAutomaticDataCollectionEnabled";
constexpr char kSetResourceManagement[] =
    "dev.flutter.pigeon.FirebaseAppHostApi."
    "setAutomaticResourceManagementEnabled";
constexpr char kDelete[] = "dev.flutter.pigeon.FirebaseAppHostApi.delete";

// Lists every channel the plugin binds. The lifetime test uses it to check that all six answer
// empty once the plugin is gone.
const char* const kAllChannels[] = {kInitializeApp,         kInitializeCore,
                                    kOptionsFromResource,   kSetDataCollection,
                                    kSetResourceManagement, kDelete};

// Options as the interface code sends them (code 128), with positions
// 0 to 3, database URL (5), storage bucket (6) and tracking id (8).
wire::Bytes Options(const std::string& api_key, const std::string& app_id,
                    const std::string& sender, const std::string& project,
                    const wire::Bytes& database_url = wire::Null(),
                    const wire::Bytes& storage_bucket = wire::Null(),
                    const wire::Bytes& tracking_id = wire::Null()) {
  // Position 4 (auth domain) and position 7 (measurement id) are always filled here. A reply that
  // holds null at those positions therefore shows that the host does not echo them.
  return wire::Record(
      128, {wire::String(api_key), wire::String(app_id), wire::String(sender),
            wire::String(project), wire::String("auth.example"), database_url,
            storage_bucket, wire::String("G-1"), tracking_id, wire::Null(),
            wire::Null(), wire::Null(), wire::Null(), wire::Null()});
}

// The options of a described app: plain fourteen-value list.
wire::Bytes DescribedOptions(const std::string& api_key,
                             const std::string& app_id,
                             const std::string& sender,
                             const std::string& project,
                             const wire::Bytes& database_url = wire::Null(),
                             const wire::Bytes& storage_bucket = wire::Null()) {
  // This is what the host sends back: a plain list with no code 128 byte in front. Auth domain,
  // measurement id and tracking id stay null, whatever the request held.
  return wire::List({wire::String(api_key), wire::String(app_id),
                     wire::String(sender), wire::String(project), wire::Null(),
                     database_url, storage_bucket, wire::Null(), wire::Null(),
                     wire::Null(), wire::Null(), wire::Null(), wire::Null(),
                     wire::Null()});
}

// A PigeonInitializeResponse (code 129).
wire::Bytes Described(const std::string& name, const wire::Bytes& options) {
  // Code byte 129 is followed by the four response fields: the name, the options as a plain list,
  // a null flag and an empty map.
  return wire::Concat(
      {{129},
       wire::List({wire::String(name), options, wire::Null(), wire::Map({})})});
}

// Each test starts without apps and without any configuration file, with a
// fresh library registry and the plugin registered; the apps it makes are
// deleted when it ends.
class FirebaseCorePluginTest : public firebase::test::PluginTest {
 protected:
  // The base class registers the plugin through the same C entry point that the engine calls.
  FirebaseCorePluginTest()
      : PluginTest(FirebaseCorePluginCApiRegisterWithRegistrar) {}

  void SetUp() override {
    // Apps are process-wide, so an app left over from another test would turn up in
    // initializeCore's lists and break the expected replies.
    ASSERT_TRUE(App::GetApps().empty());
    PluginTest::SetUp();
  }

  void TearDown() override {
    PluginTest::TearDown();
    // Deleting each App is what empties the registry between tests. The delete channel alone
    // leaves apps registered, as a later test shows.
    for (App* app : App::GetApps()) delete app;
  }

  // Gives each test an empty executable folder. Tests write configuration files there when a case
  // needs one.
  ConfigDir config_;
};

TEST_F(FirebaseCorePluginTest, InitializeAppDescribesTheNewApp) {
  // A success reply is a one-element list that wraps the described app.
  wire::Bytes reply = Send(
      kInitializeApp,
      wire::List({wire::String("first"),
                  Options("key", "id", "sender", "project", wire::String("db"),
                          wire::String("bucket"), wire::String("UA-1"))}));
  // The tracking id is taken but never sent back; the ignored positions are
  // null.
  EXPECT_EQ(reply, wire::List({Described(
                       "first", DescribedOptions("key", "id", "sender",
                                                 "project", wire::String("db"),
                                                 wire::String("bucket")))}));
  // The app itself keeps the tracking id that the reply leaves out.
  App* app = App::GetInstance("first");
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->options().tracking_id(), "UA-1");
  EXPECT_EQ(app->options().database_url(), "db");

  // Empty database URL and bucket come back as null.
  reply = Send(kInitializeApp,
               wire::List({wire::String("second"),
                           Options("key", "id", "", "project", wire::String(""),
                                   wire::String(""))}));
  // The empty database URL and bucket come back as null. The empty sender at position 2 stays an
  // empty string, because the four required positions are always written as strings.
  EXPECT_EQ(reply,
            wire::List({Described(
                "second", DescribedOptions("key", "id", "", "project"))}));
}

TEST_F(FirebaseCorePluginTest, KnownNameAnswersTheExistingAppUnchanged) {
  // Captures the log so the test can find the error written for a repeated name.
  LogCapture log;
  const wire::Bytes first = Send(
      kInitializeApp,
      wire::List({wire::String("same"), Options("key", "id", "s", "project")}));
  // Different options, even invalid ones: the existing app is answered.
  const wire::Bytes second =
      Send(kInitializeApp,
           wire::List({wire::String("same"), Options("", "", "", "")}));
  // The second reply matches the first byte for byte, so the empty options were neither applied
  // nor checked.
  EXPECT_EQ(second, first);
  EXPECT_TRUE(
      log.Contains(firebase::kLogLevelError,
                   "App same already created, options will not be applied."));
  // Names are not translated: only the exact default name is the default.
  Send(kInitializeApp, wire::List({wire::String("%s%n"),
                                   Options("key", "id", "s", "project")}));
  EXPECT_NE(App::GetInstance("%s%n"), nullptr);
}

TEST_F(FirebaseCorePluginTest, InitializeAppWithoutRequiredOptions) {
  LogCapture log;
  // An error reply is a three-value list: the code, the message and null details.
  const wire::Bytes missing = wire::List(
      {wire::String("missing-required-options"),
       wire::String(
           "App ID, API key, and Project ID must be specified in App options: "
           "the request left some of them empty and no configuration file "
           "supplied them."),
       wire::Null()});
  // A short options list reads as if the missing positions were null.
  const wire::Bytes short_request = wire::List(
      {wire::String("short"),
       wire::Record(128, {wire::String("key"), wire::String("id")})});
  // Only the api key and app id arrive. The project id left empty makes the request fail, and no
  // app is made.
  EXPECT_EQ(Send(kInitializeApp, short_request), missing);
  EXPECT_EQ(App::GetInstance("short"), nullptr);

  // A configuration file supplies what the request lacks.
  config_.Write("google-services.json",
                R"({"project_info": {"project_id": "file-project"},
                    "client": [{"client_info": {"mobilesdk_app_id": "file-app",
                     "android_client_info": {"package_name": "pkg"}},
                     "api_key": [{"current_key": "file-key"}]}]})");
  // Once the file exists, the same request succeeds. The project id comes from the file, but the
  // request's key and id win over the file's. The sender stays empty because the file gives no
  // project number.
  EXPECT_EQ(Send(kInitializeApp, short_request),
            wire::List({Described(
                "short", DescribedOptions("key", "id", "", "file-project"))}));
}

TEST_F(FirebaseCorePluginTest, InitializeAppArgumentErrors) {
  const wire::Bytes options = Options("key", "id", "s", "project");
  // Each case pairs a message with its exact error text; `what` labels a case when it fails.
  const struct {
    const char* what;
    wire::Bytes message;
    std::string error;
  } cases[] = {
      {"not a list", wire::String("a"),
       "The arguments must be a list, not a string."},
      {"no arguments", wire::List({}),
       "Argument app_name (position 0) is missing: the request holds 0 "
       "arguments."},
      {"empty message", {}, "The arguments must be a list, not null."},
      {"null name", wire::List({wire::Null(), options}),
       "app_name_arg unexpectedly null."},
      {"null name, no options", wire::List({wire::Null()}),
       "app_name_arg unexpectedly null."},
      {"number as name", wire::List({wire::Int32(1), options}),
       "Argument app_name (position 0) must be a string, not a 32-bit "
       "integer."},
      {"no options", wire::List({wire::String("a")}),
       "Argument initialize_app_request (position 1) is missing: the request "
       "holds 1 arguments."},
      {"null options", wire::List({wire::String("a"), wire::Null()}),
       "initialize_app_request_arg unexpectedly null."},
      {"options as a plain list",
       wire::List({wire::String("a"), DescribedOptions("k", "i", "s", "p")}),
       "Argument initialize_app_request (position 1) must be a "
       "PigeonFirebaseOptions, not a list."},
      {"a response where options belong",
       wire::List({wire::String("a"),
                   Described("a", DescribedOptions("k", "i", "s", "p"))}),
       "Argument initialize_app_request (position 1) must be a "
       "PigeonFirebaseOptions, not a record."},
  };
  // The fixture's Send returns the reply bytes, which are compared with a full error reply.
  for (const auto& c : cases) {
    EXPECT_EQ(Send(kInitializeApp, c.message), wire::ErrorReply(c.error))
        << c.what;
  }
  // None of the malformed requests may leave an app behind.
  EXPECT_TRUE(App::GetApps().empty());
}

// A message the codec cannot decode gets an empty reply and a stderr line that names the channel.
// It never gets an error reply.
TEST_F(FirebaseCorePluginTest, UnreadableMessagesAreAnsweredEmpty) {
  const struct {
    const char* channel;
    wire::Bytes message;
  } cases[] = {
      // A record code that is not followed by a list.
      {kInitializeApp, wire::List({wire::String("a"),
                                   wire::Concat({{128}, wire::String("x")})})},
      {kInitializeApp, wire::List({wire::String("a"), {129, 3, 1, 0, 0, 0}})},
      // Requests without arguments are still decoded first.
      {kInitializeCore, {128}},
      {kOptionsFromResource, wire::List({{129, 0}})},
      // A size larger than the message.
      {kDelete, {12, 200, 7, 1}},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    // Uses the harness directly, not the fixture's Send, so the raw ChannelReply can be checked
    // for emptiness.
    ChannelReply reply = harness_.Send(c.channel, c.message);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(reply.empty()) << c.channel;
    // The logged line ends with the channel name followed by a newline.
    EXPECT_NE(err.find(std::string("Unable to decode message on channel ") +
                       c.channel + "\n"),
              std::string::npos)
        << err;
  }
  // An unknown code reads as null: an argument error, not an unreadable
  // message.
  ::testing::internal::CaptureStderr();
  // Code 130 belongs to neither record, so the second argument decodes as null. The handler then
  // answers with the null-argument error.
  EXPECT_EQ(Send(kInitializeApp,
                 wire::List({wire::String("a"), {130}, wire::String("x")})),
            wire::ErrorReply("initialize_app_request_arg unexpectedly null."));
  ::testing::internal::GetCapturedStderr();
  // None of these messages may create an app.
  EXPECT_TRUE(App::GetApps().empty());
}

TEST_F(FirebaseCorePluginTest, InitializeCoreListsNamedAppsThenTheDefault) {
  // Any message: the method takes no arguments.
  EXPECT_EQ(Send(kInitializeCore, wire::Int32(5)),
            wire::List({wire::List({})}));
  // Creates the apps in the order b, default, a, B.
  for (const char* name : {"b", kDefaultAppName, "a", "B"}) {
    Send(kInitializeApp,
         wire::List({wire::String(name), Options("key", "id", "s", "p")}));
  }
  const wire::Bytes options = DescribedOptions("key", "id", "s", "p");
  // The reply sorts named apps by byte value, so uppercase B comes before a and b. The default app
  // comes last, even though it was made second.
  EXPECT_EQ(
      Send(kInitializeCore, {}),
      wire::List({wire::List({Described("B", options), Described("a", options),
                              Described("b", options),
                              Described(kDefaultAppName, options)})}));
}

// optionsFromResource answers no-config-file until a configuration file exists.
TEST_F(FirebaseCorePluginTest, OptionsFromResource) {
  LogCapture log;
  EXPECT_EQ(
      Send(kOptionsFromResource, {}),
      wire::List({wire::String("no-config-file"),
                  wire::String("No configuration file was found: neither "
                               "google-services-desktop.json nor "
                               "google-services.json could be read from the "
                               "executable's folder."),
                  wire::Null()}));
  // Writes the desktop file with a project number, a database URL and an empty storage bucket.
  config_.Write("google-services-desktop.json", R"({
    "project_info": {"project_number": "42", "project_id": "p",
                     "firebase_url": "https://db", "storage_bucket": ""},
    "client": [{"client_info": {"mobilesdk_app_id": "app",
                 "android_client_info": {"package_name": "pkg"}},
                "api_key": [{"current_key": "key"}]}]})");
  // The sender comes from project_number 42 and the database URL from firebase_url. The empty
  // bucket comes back as null. A standalone options reply carries code byte 128, unlike options
  // nested in a response.
  EXPECT_EQ(Send(kOptionsFromResource, {}),
            wire::List({wire::Concat(
                {{128},
                 DescribedOptions("key", "app", "42", "p",
                                  wire::String("https://db"))})}));
}

TEST_F(FirebaseCorePluginTest, AppSettingsAnswerSuccessWithoutTouchingApps) {
  Send(kInitializeApp,
       wire::List({wire::String("kept"), Options("key", "id", "s", "p")}));
  // Both flag channels share one handler, so every case is run on each of them.
  for (const char* channel : {kSetDataCollection, kSetResourceManagement}) {
    const struct {
      wire::Bytes message;
      wire::Bytes reply;
    } cases[] = {
        {wire::List({wire::String("kept"), wire::Bool(true)}),
         wire::VoidReply()},
        {wire::List({wire::String("nobody"), wire::Bool(false)}),
         wire::VoidReply()},
        {wire::List({wire::Null(), wire::Null()}),
         wire::ErrorReply("app_name_arg unexpectedly null.")},
        {wire::List({wire::Null(), wire::Bool(true)}),
         wire::ErrorReply("app_name_arg unexpectedly null.")},
        {wire::List({wire::String("kept"), wire::Null()}),
         wire::ErrorReply("enabled_arg unexpectedly null.")},
        {wire::List({wire::String("kept"), wire::Int32(1)}),
         wire::ErrorReply("Argument enabled (position 1) must be a boolean, "
                          "not a 32-bit integer.")},
        {wire::List({wire::String("kept")}),
         wire::ErrorReply("Argument enabled (position 1) is missing: the "
                          "request holds 1 arguments.")},
    };
    for (const auto& c : cases) {
      // A known name and an unknown name both answer void. Only argument errors produce error
      // replies.
      EXPECT_EQ(Send(channel, c.message), c.reply) << channel;
    }
  }
  // Delete answers void for an existing app.
  EXPECT_EQ(Send(kDelete, wire::List({wire::String("kept")})),
            wire::VoidReply());
  EXPECT_EQ(Send(kDelete, wire::List({wire::Null()})),
            wire::ErrorReply("app_name_arg unexpectedly null."));
  // Deleting leaves the app in the registry.
  EXPECT_EQ(Send(kInitializeCore, {}),
            wire::List({wire::List({Described(
                "kept", DescribedOptions("key", "id", "s", "p"))})}));
}

TEST_F(FirebaseCorePluginTest, UserAgentAfterRegistrationAndFirstApp) {
  // Right after registration, the user agent holds only the plugin's own entry.
  EXPECT_EQ(firebase::GetUserAgent(), "flutter-fire-core/3.12.1");
  Send(kInitializeApp,
       wire::List({wire::String("ua"), Options("key", "id", "s", "p")}));
  // Creating the first app places the C++ SDK's entries before the plugin's entry.
  EXPECT_EQ(firebase::GetUserAgent(),
            "fire-cpp/12.0.0 fire-cpp-arch/x86_64 "
            "fire-cpp-buildsrc/github_action_built fire-cpp-os/windows "
            "fire-cpp-stl/MD flutter-fire-core/3.12.1");
}

TEST(FirebaseCorePluginLifetimeTest, DestroyedPluginLeavesNoHandlerBehind) {
  MessengerHarness harness;
  flutter::BinaryMessenger* messenger = harness.binary_messenger();
  // The handlers are installed by hand, without a registrar, so the test owns the plugin and can
  // destroy it partway through.
  auto plugin = std::make_unique<FirebaseCorePlugin>(messenger);
  FirebaseCoreHostApi::InstallHandlers(messenger, plugin.get());
  FirebaseAppHostApi::InstallHandlers(messenger, plugin.get());
  // While the plugin lives, delete answers void even for an app that does not exist.
  EXPECT_EQ(harness.Send(kDelete, wire::List({wire::String("x")})).bytes,
            wire::VoidReply());
  // After destruction, the test expects every channel to answer empty, meaning no handler remains
  // bound.
  plugin.reset();
  for (const char* channel : kAllChannels) {
    EXPECT_TRUE(harness.Send(channel, wire::List({})).empty()) << channel;
  }
}

}  // namespace
}  // namespace firebase_core_windows
