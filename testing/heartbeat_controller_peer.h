#ifndef TESTING_HEARTBEAT_CONTROLLER_PEER_H_
#define TESTING_HEARTBEAT_CONTROLLER_PEER_H_

#include "firebase/heartbeat/heartbeat_controller.h"

namespace firebase {
namespace heartbeat {

// What tests need of a controller's insides: its jobs run on a thread of
// its own, and the rate limit is otherwise hidden behind the file.
class HeartbeatControllerPeer {
 public:
  // Returns once every job queued before the call has run.
  static void WaitForJobs(HeartbeatController& controller);
  static bool PassRateLimit(HeartbeatController& controller) {
    return controller.PassRateLimit();
  }
};

}  // namespace heartbeat
}  // namespace firebase

#endif  // TESTING_HEARTBEAT_CONTROLLER_PEER_H_
