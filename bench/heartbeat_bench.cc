// Heartbeat costs: encoding the header value of a month of records, and one
// logging job (file read, one date added, file written) on a new day.

#include <benchmark/benchmark.h>

#include <atomic>
#include <string>

#include "firebase/app/library_registry.h"
#include "firebase/heartbeat/date_provider.h"
#include "firebase/heartbeat/heartbeat_controller.h"
#include "firebase/heartbeat/heartbeat_payload.h"
#include "testing/calendar_day.h"
#include "testing/data_home.h"
#include "testing/heartbeat_controller_peer.h"
#include "testing/recording_logger.h"

namespace firebase {
namespace heartbeat {
namespace {

using test::CalendarDay;

constexpr char kUserAgent[] =
    "fire-cpp/12.0.0 fire-cpp-arch/x86_64 "
    "fire-cpp-buildsrc/github_action_built "
    "fire-cpp-os/windows fire-cpp-stl/MD flutter-fire-auth/5.5.1 "
    "flutter-fire-core/3.12.1";

// Each call is a new day, so that every logging job writes.
class NextDayProvider : public DateProvider {
 public:
  std::string GetDate() const override { return CalendarDay(day_++); }

 private:
  mutable std::atomic<int> day_{0};
};

void BM_EncodePayloadOfThirtyDates(benchmark::State& state) {
  StoredHeartbeats stored;
  for (int day = 0; day < 30; ++day) {
    stored.heartbeats[kUserAgent].push_back(CalendarDay(day));
  }
  size_t length = 0;
  for (auto _ : state) {
    length = EncodePayload(stored).size();
    benchmark::DoNotOptimize(length);
  }
  state.counters["length"] = static_cast<double>(length);
}
BENCHMARK(BM_EncodePayloadOfThirtyDates);

void BM_LogHeartbeatJob(benchmark::State& state) {
  test::DataHome data_home;  // Never the user's own folder.
  test::RecordingLogger logger;
  NextDayProvider dates;
  HeartbeatController controller(".bench", GetUserAgent, logger, dates);
  for (auto _ : state) {
    controller.LogHeartbeat();
    HeartbeatControllerPeer::WaitForJobs(controller);
  }
  if (!logger.messages().empty()) state.SkipWithError("file errors");
}
BENCHMARK(BM_LogHeartbeatJob)->UseRealTime();

}  // namespace
}  // namespace heartbeat
}  // namespace firebase
