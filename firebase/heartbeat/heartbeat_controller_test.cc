#include "firebase/heartbeat/heartbeat_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "firebase/base/mutex.h"
#include "firebase/base/semaphore.h"
#include "testing/calendar_day.h"
#include "testing/data_home.h"
#include "testing/heartbeat_controller_peer.h"
#include "testing/heartbeat_payload_text.h"
#include "testing/recording_logger.h"
#include "testing/start_line.h"

namespace firebase {
namespace heartbeat {
namespace {

using test::CalendarDay;
using test::DecodePayload;

using ::testing::Contains;
using ::testing::IsEmpty;

std::string PayloadJson(const std::string& agent,
                        const std::vector<std::string>& dates) {
  std::string json =
      "{\"heartbeats\":[{\"agent\":\"" + agent + "\",\"dates\":[";
  for (size_t i = 0; i < dates.size(); ++i) {
    json += (i == 0 ? "\"" : ",\"") + dates[i] + "\"";
  }
  return json + "]}],\"version\":\"2\"}";
}

// A settable day. While blocked, GetDate() announces itself on `entered`
// and waits for Release(), which holds the job that asked.
class FakeDateProvider : public DateProvider {
 public:
  explicit FakeDateProvider(std::string date) : date_(std::move(date)) {}

  std::string GetDate() const override {
    if (blocked_.load()) {
      entered.Post();
      released_.Wait();
    }
    MutexLock lock(mutex_);
    return date_;
  }
  void set_date(const std::string& date) {
    MutexLock lock(mutex_);
    date_ = date;
  }
  void Block() { blocked_ = true; }
  void Release() {
    blocked_ = false;
    released_.Post();
  }

  mutable Semaphore entered;

 private:
  mutable Mutex mutex_;
  std::string date_;
  std::atomic<bool> blocked_{false};
  mutable Semaphore released_;
};

class HeartbeatControllerTest : public ::testing::Test {
 protected:
  // Waits long for payloads, as a loaded machine may need, unless told
  // otherwise.
  std::unique_ptr<HeartbeatController> MakeController(
      const std::string& key, int64_t payload_wait_ms = 60000) {
    return std::make_unique<HeartbeatController>(
        key, [this] { return agent_; }, logger_, dates_,
        [this] { return now_.load(); }, payload_wait_ms);
  }
  // Logs `day` and waits until the file has it.
  void LogOn(HeartbeatController& controller, const std::string& day) {
    dates_.set_date(day);
    controller.LogHeartbeat();
    HeartbeatControllerPeer::WaitForJobs(controller);
  }
  StoredHeartbeats Stored(const std::string& key) {
    StoredHeartbeats stored;
    EXPECT_TRUE(HeartbeatStorage(key, logger_).ReadHeartbeats(&stored));
    return stored;
  }
  void Store(const std::string& key, const StoredHeartbeats& stored) {
    EXPECT_TRUE(HeartbeatStorage(key, logger_).WriteHeartbeats(stored));
  }

  test::DataHome data_home_;
  test::RecordingLogger logger_;
  FakeDateProvider dates_{CalendarDay(0)};
  std::atomic<int64_t> now_{1700000000};
  const std::string agent_ = "fire-test/1.0";
};

TEST_F(HeartbeatControllerTest, LogsOneDatePerDayAcrossControllers) {
  {
    auto first = MakeController(".once");
    first->LogHeartbeat();
    LogOn(*first, CalendarDay(0));
  }
  // A second start on the same day (another process, or the app created
  // again) adopts the stored day instead of adding it again.
  auto second = MakeController(".once");
  LogOn(*second, CalendarDay(0));
  EXPECT_EQ(Stored(".once"),
            (StoredHeartbeats{CalendarDay(0), {{agent_, {CalendarDay(0)}}}}));

  LogOn(*second, CalendarDay(1));
  EXPECT_EQ(Stored(".once"),
            (StoredHeartbeats{CalendarDay(1),
                              {{agent_, {CalendarDay(0), CalendarDay(1)}}}}));
  EXPECT_THAT(logger_.messages(), IsEmpty());
}

TEST_F(HeartbeatControllerTest, KeepsTheLatestThirtyDatesPerUserAgent) {
  auto controller = MakeController(".month");
  std::vector<std::string> expected;
  for (int day = 0; day <= 30; ++day) {
    LogOn(*controller, CalendarDay(day));
    if (day > 0) expected.push_back(CalendarDay(day));
  }
  EXPECT_EQ(Stored(".month").heartbeats.at(agent_), expected);

  // A file written elsewhere with more dates than that is cut down to the
  // latest thirty; other agents stay as they are.
  StoredHeartbeats crowded{CalendarDay(39), {{"other/1", {CalendarDay(0)}}}};
  for (int day = 0; day < 40; ++day) {
    crowded.heartbeats[agent_].push_back(CalendarDay(day));
  }
  Store(".crowded", crowded);
  controller = MakeController(".crowded");
  LogOn(*controller, CalendarDay(50));
  expected.clear();
  for (int day = 11; day < 40; ++day) expected.push_back(CalendarDay(day));
  expected.push_back(CalendarDay(50));
  EXPECT_EQ(
      Stored(".crowded"),
      (StoredHeartbeats{CalendarDay(50),
                        {{"other/1", {CalendarDay(0)}}, {agent_, expected}}}));
}

TEST_F(HeartbeatControllerTest, HandsOverOncePerDayAtMostEveryThirtySeconds) {
  auto controller = MakeController(".payload");
  LogOn(*controller, CalendarDay(0));
  const int64_t start = now_;
  const std::string payload = controller->TakeHeartbeatPayload();
  EXPECT_EQ(DecodePayload(payload), PayloadJson(agent_, {CalendarDay(0)}));
  EXPECT_EQ(Stored(".payload"), (StoredHeartbeats{CalendarDay(0), {}}));

  // Records of another process appear; a request 10 s later passes neither
  // the limit nor reaches the file, although it is a new day.
  const StoredHeartbeats other{CalendarDay(1), {{"other/1", {CalendarDay(1)}}}};
  Store(".payload", other);
  dates_.set_date(CalendarDay(1));
  now_ = start + 10;
  EXPECT_EQ(controller->TakeHeartbeatPayload(), "");
  EXPECT_EQ(Stored(".payload"), other);

  now_ = start + 30;
  EXPECT_EQ(DecodePayload(controller->TakeHeartbeatPayload()),
            PayloadJson("other/1", {CalendarDay(1)}));

  // Once handed over, nothing more that day.
  Store(".payload", other);
  now_ = start + 60;
  EXPECT_EQ(controller->TakeHeartbeatPayload(), "");
  EXPECT_EQ(Stored(".payload"), other);
  EXPECT_THAT(logger_.messages(), IsEmpty());
}

TEST_F(HeartbeatControllerTest, EmptyStoreLeavesTheDayOpen) {
  auto controller = MakeController(".empty");
  EXPECT_EQ(controller->TakeHeartbeatPayload(), "");
  const std::string path = HeartbeatStorage(".empty", logger_).path();
  EXPECT_EQ(std::filesystem::file_size(path), 0u);  // Not rewritten.

  LogOn(*controller, CalendarDay(0));
  now_ += HeartbeatController::kMinSecondsBetweenPayloads;
  EXPECT_EQ(DecodePayload(controller->TakeHeartbeatPayload()),
            PayloadJson(agent_, {CalendarDay(0)}));
}

TEST_F(HeartbeatControllerTest, RateLimitPassesOneOfConcurrentCallers) {
  auto controller = MakeController(".limit");
  constexpr int kThreads = 4;
  constexpr int kRounds = 3000;
  std::vector<std::atomic<int>> passed(kRounds);
  // Every round starts 30 s after the last, with all callers at once.
  test::StartLine start(kThreads, [this] {
    now_ += HeartbeatController::kMinSecondsBetweenPayloads;
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        start.ArriveAndWait();
        if (HeartbeatControllerPeer::PassRateLimit(*controller)) {
          ++passed[round];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int round = 0; round < kRounds; ++round) {
    ASSERT_EQ(passed[round].load(), 1) << "round " << round;
  }
}

TEST_F(HeartbeatControllerTest, CallerThatStopsWaitingLeavesTheJobSafe) {
  auto controller = MakeController(".slow", /*payload_wait_ms=*/50);
  LogOn(*controller, CalendarDay(0));
  dates_.Block();
  EXPECT_EQ(controller->TakeHeartbeatPayload(), "");  // Gave up waiting.
  dates_.entered.Wait();
  dates_.Release();
  controller.reset();  // Lets the running job finish.
  // The records went with the job's hand-over, unsent.
  EXPECT_EQ(Stored(".slow"), (StoredHeartbeats{CalendarDay(0), {}}));
}

TEST_F(HeartbeatControllerTest, FileErrorsSkipLoggingAndThePayload) {
  // The data folder is a file.
  std::filesystem::create_directories(data_home_.path());
  data_home_.Set(data_home_.path() + "/file");
  std::FILE* file = std::fopen(data_home_.path().c_str(), "w");
  std::fclose(file);
  auto controller = MakeController(".broken");

  LogOn(*controller, CalendarDay(0));
  EXPECT_EQ(controller->TakeHeartbeatPayload(), "");
  EXPECT_THAT(logger_.messages(),
              Contains("ERROR: Unable to open '' for reading.").Times(2));
}

}  // namespace
}  // namespace heartbeat
}  // namespace firebase
