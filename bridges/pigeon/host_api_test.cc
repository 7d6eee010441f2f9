// Channel names, replies and handler binding, through the real messenger.
#include "bridges/pigeon/host_api.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "bridges/pigeon/arguments.h"
#include "platform/flutter/standard_message_codec.h"
#include "testing/messenger_harness.h"
#include "testing/wire_bytes.h"

namespace pigeon {
namespace {

using firebase::test::ChannelReply;
using firebase::test::MessengerHarness;
using flutter::EncodableValue;
namespace wire = firebase::test::wire;

// Without a package, the interface follows the prefix directly.
TEST(ChannelNameTest, PackageWordAndSuffixAreOptional) {
  EXPECT_EQ(ChannelName("", "FirebaseCoreHostApi", "initializeApp"),
            "dev.flutter.pigeon.FirebaseCoreHostApi.initializeApp");
  EXPECT_EQ(ChannelName("firebase_auth_platform_interface",
                        "FirebaseAuthHostApi", "signOut"),
            "dev.flutter.pigeon.firebase_auth_platform_interface."
            "FirebaseAuthHostApi.signOut");
  // The suffix goes after the method, whether or not a package is present.
  EXPECT_EQ(ChannelName("pkg", "Api", "m", "second"),
            "dev.flutter.pigeon.pkg.Api.m.second");
  EXPECT_EQ(ChannelName("", "Api", "m", "second"),
            "dev.flutter.pigeon.Api.m.second");
}

// An interface of the test's own: "echo" answers its string argument (or
// an error, or throws), "later" keeps its result callback for the test,
// "nothing" answers no value.
class TestApi {
 public:
  using Error = FlutterError;

  std::function<void(ErrorOr<std::string, Error>)> later;
  int calls = 0;

  // Binds echo, later and nothing under package "pkg" and interface "TestApi". A null api unbinds
  // all three, and a suffix binds a separate set of channels.
  static void InstallHandlers(flutter::BinaryMessenger* messenger, TestApi* api,
                              std::string_view suffix = {}) {
    HostApiBinder<TestApi> binder(messenger,
                                  &flutter::StandardMessageCodec::GetInstance(),
                                  "pkg", "TestApi", suffix, api);
    binder.Bind("echo", [](TestApi& api, const EncodableValue& message,
                           const Reply& reply) {
      // The count goes up before arguments are read, so every request that reaches the handler is
      // counted.
      ++api.calls;
      Arguments args(message);
      std::optional<std::string> text = args.Required<std::string>(0, "text");
      // Returning the reply call ends the handler right after the error answer, before a result
      // callback exists.
      if (!args.ok()) return reply(ErrorReply(args.failure()));
      auto result = ValueResult<std::string, Error>(reply);
      // The result callback already exists but is never called here. The guard in the binder
      // answers with the exception's text instead.
      if (*text == "throw") throw std::runtime_error("thrown text");
      if (*text == "throw other") throw 42;
      if (*text == "fail") {
        return result(Error("code", "message", EncodableValue(false)));
      }
      result(*text);
    });
    binder.Bind("later",
                [](TestApi& api, const EncodableValue&, const Reply& reply) {
                  // The callback is stored, so no reply is sent until the test calls it.
                  api.later = ValueResult<std::string, Error>(reply);
                });
    binder.Bind("nothing",
                [](TestApi& api, const EncodableValue&, const Reply& reply) {
                  // An empty optional means success without a value, answered as [null].
                  VoidResult<Error>(reply)(std::nullopt);
                });
  }
};

// The name ChannelName builds for package "pkg", interface "TestApi" and method "echo", with no
// suffix.
constexpr char kEcho[] = "dev.flutter.pigeon.pkg.TestApi.echo";

class HostApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApi::InstallHandlers(harness_.binary_messenger(), &api_);
  }

  // Sends raw bytes to echo, expects a reply to have arrived, and returns its bytes.
  wire::Bytes Echo(const wire::Bytes& message) {
    ChannelReply reply = harness_.Send(kEcho, message);
    EXPECT_TRUE(reply.received);
    return reply.bytes;
  }

  MessengerHarness harness_;
  TestApi api_;
};

TEST_F(HostApiTest, RepliesHaveTheirFixedShapes) {
  EXPECT_EQ(Echo(wire::List({wire::String("hi")})),
            wire::List({wire::String("hi")}));
  EXPECT_EQ(Echo(wire::List({wire::String("fail")})),
            wire::List({wire::String("code"), wire::String("message"),
                        wire::Bool(false)}));
  // A null required argument gets the text-only error shape, not a three-element FlutterError.
  EXPECT_EQ(Echo(wire::List({wire::Null()})),
            wire::ErrorReply("text_arg unexpectedly null."));
  // The empty message to nothing is never read, and the answer has the value-less success shape.
  EXPECT_EQ(harness_.Send("dev.flutter.pigeon.pkg.TestApi.nothing", {}).bytes,
            wire::VoidReply());
}

TEST_F(HostApiTest, ExceptionsAreAnsweredAndStopAtTheGuard) {
  // A std::exception is answered with what() and any other thrown value with the fixed text, and
  // neither one unbinds the handler.
  EXPECT_EQ(Echo(wire::List({wire::String("throw")})),
            wire::ErrorReply("thrown text"));
  EXPECT_EQ(Echo(wire::List({wire::String("throw other")})),
            wire::ErrorReply("Unknown failure while handling the request."));
  // The handler is still bound and works.
  EXPECT_EQ(Echo(wire::List({wire::String("again")})),
            wire::List({wire::String("again")}));
}

TEST_F(HostApiTest, ResultMayBeGivenLaterFromAnotherThread) {
  // The reply stays pending until the stored callback runs. Here it runs on another thread.
  auto pending = harness_.SendAsync("dev.flutter.pigeon.pkg.TestApi.later", {});
  EXPECT_FALSE(pending->received());
  ASSERT_TRUE(api_.later);
  std::thread([later = api_.later] { later(std::string("done")); }).join();
  EXPECT_EQ(pending->Wait().bytes, wire::List({wire::String("done")}));
}

TEST_F(HostApiTest, NullImplementationUnbindsEveryChannel) {
  TestApi::InstallHandlers(harness_.binary_messenger(), nullptr);
  // After unbinding, the send gets an empty reply and the handler never runs, so the call count
  // stays 0.
  EXPECT_TRUE(harness_.Send(kEcho, wire::List({wire::String("x")})).empty());
  EXPECT_EQ(api_.calls, 0);
}

TEST_F(HostApiTest, SuffixMakesSeparateChannels) {
  TestApi other;
  // The suffixed install adds channels and leaves the unsuffixed ones bound, so each
  // implementation receives exactly one call.
  TestApi::InstallHandlers(harness_.binary_messenger(), &other, "second");
  Echo(wire::List({wire::String("x")}));
  EXPECT_EQ(
      harness_
          .Send(std::string(kEcho) + ".second", wire::List({wire::String("y")}))
          .bytes,
      wire::List({wire::String("y")}));
  EXPECT_EQ(api_.calls, 1);
  EXPECT_EQ(other.calls, 1);
}

}  // namespace
}  // namespace pigeon
