#include "firebase/heartbeat/heartbeat_controller.h"

namespace firebase {
namespace heartbeat {

HeartbeatController::HeartbeatController(const std::string& heartbeat_key,
                                         const Logger& logger,
                                         const DateProvider& date_provider)
    : heartbeat_key_(heartbeat_key),
      logger_(logger),
      date_provider_(date_provider) {}

HeartbeatController::~HeartbeatController() = default;

void HeartbeatController::LogHeartbeat() {}

std::string HeartbeatController::TakeHeartbeatPayload() { return {}; }

}  // namespace heartbeat
}  // namespace firebase
