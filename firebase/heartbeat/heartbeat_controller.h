#ifndef FIREBASE_HEARTBEAT_HEARTBEAT_CONTROLLER_H_
#define FIREBASE_HEARTBEAT_HEARTBEAT_CONTROLLER_H_

#include <string>

#include "firebase/app/logger.h"
#include "firebase/heartbeat/date_provider.h"

namespace firebase {
namespace heartbeat {

// Records, once a day, that an app was used, and hands the records over
// for the "x-firebase-client" request header. Each app owns one, created
// with the app.
//
// Not wired yet: logging records nothing and the payload is always empty,
// so apps behave as they will once heartbeats are stored, minus the file.
//
// Thread-safety: safe for concurrent use. The logger and the date provider
// must outlive the controller.
class HeartbeatController {
 public:
  // `heartbeat_key` is the app's package name, ".", and the app's name.
  HeartbeatController(const std::string& heartbeat_key, const Logger& logger,
                      const DateProvider& date_provider);
  ~HeartbeatController();

  HeartbeatController(const HeartbeatController&) = delete;
  HeartbeatController& operator=(const HeartbeatController&) = delete;

  // Records today's use; returns at once.
  void LogHeartbeat();
  // The header value of the records not yet handed over; empty when there
  // is nothing to send.
  std::string TakeHeartbeatPayload();

  const std::string& heartbeat_key() const { return heartbeat_key_; }

 private:
  const std::string heartbeat_key_;
  // Kept for the stored records; unused until they are wired.
  [[maybe_unused]] const Logger& logger_;
  [[maybe_unused]] const DateProvider& date_provider_;
};

}  // namespace heartbeat
}  // namespace firebase

#endif  // FIREBASE_HEARTBEAT_HEARTBEAT_CONTROLLER_H_
