/*
 * Creates an app in a temporary data home, then checks that its heartbeat file decodes to today's
 * date under the library registry's user agent.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "firebase/app/app.h"
#include "firebase/app/library_registry.h"
#include "firebase/heartbeat/date_provider.h"
#include "firebase/heartbeat/heartbeat_controller.h"
#include "firebase/heartbeat/heartbeat_storage.h"
#include "testing/data_home.h"
#include "testing/heartbeat_controller_peer.h"
#include "testing/test_apps.h"

namespace firebase {
namespace heartbeat {
namespace {

// The app gives its controller the library registry's user agent.
TEST(HeartbeatAppTest, CreatingAnAppRecordsToday) {
  test::DataHome data_home;
  App* app = App::Create(test::RequiredAppOptions(), "heartbeat-app");
  ASSERT_NE(app, nullptr);
  std::shared_ptr<HeartbeatController> controller =
      app->GetHeartbeatController();
  ASSERT_NE(controller, nullptr);
  // Waits for the controller's jobs, so the file is read only after they finish.
  HeartbeatControllerPeer::WaitForJobs(*controller);

  const std::string today = DateProviderImpl().GetDate();
  std::ifstream file(
      data_home.path() + "/firebase-heartbeat/heartbeats-heartbeat-app",
      std::ios::binary);
  const std::string data{std::istreambuf_iterator<char>(file), {}};
  StoredHeartbeats stored;
  ASSERT_TRUE(HeartbeatStorage::Decode(data.data(), data.size(), &stored));
  EXPECT_EQ(stored, (StoredHeartbeats{today, {{GetUserAgent(), {today}}}}));

  // Drops the test's shared copy first, so deleting the app releases the remaining reference held
  // by the app.
  controller.reset();
  delete app;
}

}  // namespace
}  // namespace heartbeat
}  // namespace firebase
