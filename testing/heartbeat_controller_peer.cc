#include "testing/heartbeat_controller_peer.h"

#include <memory>

#include "firebase/base/semaphore.h"

namespace firebase {
namespace heartbeat {

void HeartbeatControllerPeer::WaitForJobs(HeartbeatController& controller) {
  // Jobs run in the order they were queued.
  auto done = std::make_shared<Semaphore>();
  controller.scheduler_.Schedule([done] { done->Post(); });
  done->Wait();
}

}  // namespace heartbeat
}  // namespace firebase
