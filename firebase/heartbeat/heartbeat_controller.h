#ifndef FIREBASE_HEARTBEAT_HEARTBEAT_CONTROLLER_H_
#define FIREBASE_HEARTBEAT_HEARTBEAT_CONTROLLER_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "firebase/base/logger.h"
#include "firebase/heartbeat/date_provider.h"
#include "firebase/heartbeat/heartbeat_storage.h"
#include "firebase/scheduler/scheduler.h"

namespace firebase {
namespace heartbeat {

// Records, once a day, that an app was used, and hands the records over
// for the "x-firebase-client" request header. Each app owns one, created
// with the app. The records live in the app's heartbeat file, which every
// process of the app shares; all file access runs on the controller's own
// scheduler thread, one job at a time.
//
// Thread-safety: safe for concurrent use. The logger and the date provider
// must outlive the controller; the user agent is asked for on the
// controller's thread.
class HeartbeatController {
 public:
  // Seconds since the epoch.
  using Clock = std::function<int64_t()>;
  // The user-agent text the records are filed under, asked for each time
  // a day is recorded. The app passes its library registry's, which lives
  // above this folder.
  using UserAgent = std::function<std::string()>;

  // Payload requests closer together than this are answered empty.
  static constexpr int64_t kMinSecondsBetweenPayloads = 30;
  // How long a payload request waits for the file.
  static constexpr int64_t kPayloadWaitMs = 300;
  // Dates kept per user agent; older ones are dropped.
  static constexpr size_t kMaxDatesPerUserAgent = 30;

  // `heartbeat_key` is the app's package name, ".", and the app's name.
  // An empty `clock` is the system clock; tests choose the time, and may
  // wait longer for payloads on a slow machine.
  HeartbeatController(const std::string& heartbeat_key, UserAgent user_agent,
                      const Logger& logger, const DateProvider& date_provider,
                      Clock clock = {},
                      int64_t payload_wait_ms = kPayloadWaitMs);
  // Stops the scheduler; jobs still queued are dropped.
  ~HeartbeatController();

  HeartbeatController(const HeartbeatController&) = delete;
  HeartbeatController& operator=(const HeartbeatController&) = delete;

  // Records today's use with the current user agent; returns at once.
  void LogHeartbeat();

  // The header value of the records not yet handed over, which are cleared
  // from the file; empty when there is nothing to send, when records were
  // handed over today already, when another request passed less than
  // kMinSecondsBetweenPayloads ago, or when the file takes longer than
  // kPayloadWaitMs to read (the records are then cleared unsent).
  std::string TakeHeartbeatPayload();

  const std::string& heartbeat_key() const { return heartbeat_key_; }

 private:
  // Tests wait for the jobs and try the rate limit through it.
  friend class HeartbeatControllerPeer;

  // True for at most one caller per kMinSecondsBetweenPayloads.
  bool PassRateLimit();
  // The jobs, on the scheduler thread.
  void LogHeartbeatJob();
  std::string PayloadJob();

  const std::string heartbeat_key_;
  const UserAgent user_agent_;
  HeartbeatStorage storage_;
  scheduler::Scheduler scheduler_;
  const DateProvider& date_provider_;
  const Clock clock_;
  const int64_t payload_wait_ms_;
  // When the last payload request passed the rate limit.
  std::atomic<int64_t> last_payload_request_;
  // Used by the jobs only, so owned by the scheduler thread.
  std::string last_logged_date_;
  std::string last_handover_date_;
};

}  // namespace heartbeat
}  // namespace firebase

#endif  // FIREBASE_HEARTBEAT_HEARTBEAT_CONTROLLER_H_
