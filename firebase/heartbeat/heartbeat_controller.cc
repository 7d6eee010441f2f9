#include "firebase/heartbeat/heartbeat_controller.h"

#include <chrono>
#include <limits>
#include <memory>

#include "firebase/base/semaphore.h"
#include "firebase/heartbeat/heartbeat_payload.h"

namespace firebase {
namespace heartbeat {

namespace {

constexpr int64_t kNever = std::numeric_limits<int64_t>::min();

int64_t SystemClockSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Shared by a payload request and its job, which may finish after the
// request stopped waiting.
struct PayloadResult {
  std::string payload;
  Semaphore done;
};

}  // namespace

HeartbeatController::HeartbeatController(const std::string& heartbeat_key,
                                         UserAgent user_agent,
                                         const Logger& logger,
                                         const DateProvider& date_provider,
                                         Clock clock, int64_t payload_wait_ms)
    : heartbeat_key_(heartbeat_key),
      user_agent_(std::move(user_agent)),
      storage_(heartbeat_key, logger),
      date_provider_(date_provider),
      clock_(clock ? std::move(clock) : Clock(SystemClockSeconds)),
      payload_wait_ms_(payload_wait_ms),
      last_payload_request_(kNever) {}

HeartbeatController::~HeartbeatController() {
  // The jobs use the members below the scheduler: no job may run once they
  // start to go away.
  scheduler_.CancelAllAndShutdownWorkerThread();
}

void HeartbeatController::LogHeartbeat() {
  scheduler_.Schedule([this] { LogHeartbeatJob(); });
}

std::string HeartbeatController::TakeHeartbeatPayload() {
  if (!PassRateLimit()) return std::string();
  auto result = std::make_shared<PayloadResult>();
  scheduler_.Schedule([this, result] {
    result->payload = PayloadJob();
    result->done.Post();
  });
  if (!result->done.TimedWait(payload_wait_ms_)) return std::string();
  return result->payload;
}

bool HeartbeatController::PassRateLimit() {
  const int64_t now = clock_();
  int64_t last = last_payload_request_.load();
  // Checking and recording in one step: two callers that both saw an old
  // time cannot both pass.
  do {
    if (last != kNever && now - last < kMinSecondsBetweenPayloads) {
      return false;
    }
  } while (!last_payload_request_.compare_exchange_weak(last, now));
  return true;
}

void HeartbeatController::LogHeartbeatJob() {
  const std::string user_agent = user_agent_();
  const std::string today = date_provider_.GetDate();
  if (!last_logged_date_.empty() && last_logged_date_ >= today) return;

  StoredHeartbeats stored;
  if (!storage_.ReadHeartbeats(&stored)) return;
  // Another process of the app logged today already.
  if (!stored.last_logged_date.empty() && stored.last_logged_date >= today) {
    last_logged_date_ = stored.last_logged_date;
    return;
  }
  stored.last_logged_date = today;
  std::vector<std::string>& dates = stored.heartbeats[user_agent];
  dates.push_back(today);
  if (dates.size() > kMaxDatesPerUserAgent) {
    dates.erase(dates.begin(), dates.end() - kMaxDatesPerUserAgent);
  }
  if (storage_.WriteHeartbeats(stored)) last_logged_date_ = today;
}

std::string HeartbeatController::PayloadJob() {
  const std::string today = date_provider_.GetDate();
  if (last_handover_date_ == today) return std::string();

  StoredHeartbeats stored;
  if (!storage_.ReadHeartbeats(&stored) || stored.heartbeats.empty()) {
    return std::string();
  }
  StoredHeartbeats cleared;
  cleared.last_logged_date = stored.last_logged_date;
  // Records are reported only once they are gone from the file, so that no
  // day is reported twice.
  if (!storage_.WriteHeartbeats(cleared)) return std::string();
  last_handover_date_ = today;
  return EncodePayload(stored);
}

}  // namespace heartbeat
}  // namespace firebase
