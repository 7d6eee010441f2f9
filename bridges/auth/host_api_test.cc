// The generated channel binding of both authentication interfaces, through
// the plugin's registration and the real messenger.
#include "bridges/auth/host_api.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridges/auth/firebase_auth_plugin_c_api.h"
#include "testing/log_capture.h"
#include "testing/plugin_test.h"
#include "testing/wire_bytes.h"

namespace firebase_auth_windows {
namespace {

namespace wire = firebase::test::wire;

class AuthHostApiTest : public firebase::test::PluginTest {
 protected:
  // Registers the plugin through its C registration entry point, so the channels under test are
  // the ones a real app gets.
  AuthHostApiTest() : PluginTest(FirebaseAuthPluginCApiRegisterWithRegistrar) {}

  firebase::test::LogCapture log_;
};

TEST_F(AuthHostApiTest, EveryDeclaredChannelIsBoundAndTakesTheAppFirst) {
  // Channel names come in declaration order, starting with registerIdTokenListener.
  std::vector<std::string> channels = FirebaseAuthHostApi::ChannelNames();
  const std::vector<std::string> user = FirebaseAuthUserHostApi::ChannelNames();
  // Puts both interfaces' names in one list, so the loop below checks every channel the same way.
  channels.insert(channels.end(), user.begin(), user.end());
  EXPECT_EQ(channels.front(),
            "dev.flutter.pigeon.firebase_auth_platform_interface."
            "FirebaseAuthHostApi.registerIdTokenListener");
  for (const std::string& channel : channels) {
    // A message holding only a null app must be refused with the same error on every channel,
    // which shows that each channel is bound and reads the app first.
    EXPECT_EQ(Send(channel, wire::List({wire::Null()})),
              wire::ErrorReply("app_arg unexpectedly null."))
        << channel;
  }
  // A suffix makes channels of their own, which nothing serves here.
  EXPECT_EQ(FirebaseAuthUserHostApi::ChannelNames("second").back(),
            "dev.flutter.pigeon.firebase_auth_platform_interface."
            "FirebaseAuthUserHostApi.verifyBeforeUpdateEmail.second");
  // The reply is empty because no handler is bound to the suffixed name.
  EXPECT_TRUE(harness_
                  .Send(FirebaseAuthHostApi::ChannelNames("second")[0],
                        wire::List({wire::Null()}))
                  .empty());
}

}  // namespace
}  // namespace firebase_auth_windows
