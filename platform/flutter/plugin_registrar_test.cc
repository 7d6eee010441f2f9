/*
 * Tests PluginRegistrarManager through a MessengerHarness. The first test checks that each engine
 * registrar gets exactly one wrapper, and that the wrapper's messenger is the harness's. The
 * second checks that plugins owned by that wrapper stay alive and answer on their channels until
 * the harness shuts down, and that they then go last-added first.
 */
#include "platform/flutter/plugin_registrar.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/flutter/basic_message_channel.h"
#include "platform/flutter/plugin_registrar_windows.h"
#include "platform/flutter/standard_message_codec.h"
#include "testing/messenger_harness.h"

namespace flutter {
namespace {

using firebase::test::EncodeMessage;
using firebase::test::MessengerHarness;

PluginRegistrarWindows* RegistrarFor(MessengerHarness& harness) {
  return PluginRegistrarManager::GetInstance()
      ->GetRegistrar<PluginRegistrarWindows>(harness.registrar());
}

TEST(PluginRegistrarTest, OneWrapperPerEngineRegistrar) {
  MessengerHarness first;
  MessengerHarness second;
  PluginRegistrarWindows* wrapper = RegistrarFor(first);
  // A second request for the same registrar finds the map entry and returns the stored wrapper
  // instead of building a new one.
  EXPECT_EQ(RegistrarFor(first), wrapper);
  EXPECT_NE(RegistrarFor(second), wrapper);
  EXPECT_EQ(first.binary_messenger(), wrapper->messenger());
}

// A plugin that binds a channel while it lives, as the bridges do.
class ChannelPlugin : public Plugin {
 public:
  ChannelPlugin(BinaryMessenger* messenger, std::string name,
                std::vector<std::string>* log)
      : channel_(messenger, name, &StandardMessageCodec::GetInstance()),
        name_(std::move(name)),
        log_(log) {
    // Echoes each message back as the reply, so a send to the channel returns a non-empty answer.
    channel_.SetMessageHandler(
        [](const EncodableValue& message,
           const MessageReply<EncodableValue>& reply) { reply(message); });
  }
  ~ChannelPlugin() override {
    // Unbinds before logging, while the registrar's messenger still exists.
    channel_.SetMessageHandler(nullptr);
    log_->push_back(name_ + " destroyed");
  }

 private:
  BasicMessageChannel<> channel_;
  std::string name_;
  std::vector<std::string>* log_;
};

TEST(PluginRegistrarTest, PluginsLiveUntilTheEngineGoes) {
  std::vector<std::string> log;
  MessengerHarness harness;
  PluginRegistrarWindows* registrar = RegistrarFor(harness);
  registrar->AddPlugin(
      std::make_unique<ChannelPlugin>(registrar->messenger(), "a", &log));
  registrar->AddPlugin(
      std::make_unique<ChannelPlugin>(registrar->messenger(), "b", &log));
  EXPECT_FALSE(harness.Send("a", EncodeMessage(EncodableValue(1))).empty());
  EXPECT_TRUE(log.empty());

  // The expectation relies on shutdown destroying the engine registrar; the destruction handler
  // set in GetRegistrar then drops the wrapper, whose ClearPlugins destroys b before a.
  harness.ShutDown();
  EXPECT_THAT(log, ::testing::ElementsAre("b destroyed", "a destroyed"));
}

}  // namespace
}  // namespace flutter
