#ifndef TESTING_PLUGIN_TEST_H_
#define TESTING_PLUGIN_TEST_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "firebase/app/library_registry.h"
#include "platform/engine/flutter_desktop_plugin_registrar.h"
#include "testing/messenger_harness.h"

namespace firebase {
namespace test {

// The fixture of a bridge's plugin tests: each test starts with a fresh
// library registry and the plugin registered on a messenger harness, sends
// bytes as the interface code does, and ends with the engine going away
// (the harness shut down, the plugin released).
//
// Thread-safety: as MessengerHarness; Send on the test's thread.
class PluginTest : public ::testing::Test {
 protected:
  using RegisterFunction = void (*)(FlutterDesktopPluginRegistrarRef);

  explicit PluginTest(RegisterFunction register_plugin)
      : register_plugin_(register_plugin) {}

  void SetUp() override {
    DestroyLibraryRegistry();
    register_plugin_(harness_.registrar());
  }
  void TearDown() override { harness_.ShutDown(); }

  // The answer to `message` on `channel`, which must come.
  std::vector<uint8_t> Send(const std::string& channel,
                            const std::vector<uint8_t>& message) {
    ChannelReply reply = harness_.Send(channel, message);
    EXPECT_TRUE(reply.received) << channel;
    return reply.bytes;
  }

  MessengerHarness harness_;

 private:
  const RegisterFunction register_plugin_;
};

}  // namespace test
}  // namespace firebase

#endif  // TESTING_PLUGIN_TEST_H_
