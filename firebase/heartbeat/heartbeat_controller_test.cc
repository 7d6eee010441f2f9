#include "firebase/heartbeat/heartbeat_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "firebase/app/app.h"
#include "firebase/app/library_registry.h"
#include "firebase/scheduler/mutex.h"
#include "firebase/scheduler/semaphore.h"
#include "firebase/util/base64.h"
#include "testing/gunzip.h"
#include "testing/heartbeat_controller_peer.h"
#include "testing/recording_logger.h"
#include "testing/temp_dir.h"
#include "testing/test_apps.h"

namespace firebase {
namespace heartbeat {
namespace {

using ::testing::Contains;
using ::testing::IsEmpty;

// 2024-01-01 plus `n` days.
std::string Day(int n) {
  using namespace std::chrono;
  const year_month_day date{sys_days{year{2024} / January / 1} + days{n}};
  char text[16];
  std::snprintf(
      text, sizeof(text), "%04d-%02u-%02u", static_cast<int>(date.year()),
      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

std::string DecodePayload(const std::string& payload) {
  std::string compressed, json;
  EXPECT_TRUE(Base64Decode(payload, &compressed));
  EXPECT_TRUE(testing::Gunzip(compressed, &json));
  return json;
}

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
  void SetUp() override {
    RegisterLibrary("fire-test", "1.0");
    agent_ = GetUserAgent();
  }

  std::unique_ptr<HeartbeatController> MakeController(const std::string& key) {
    return std::make_unique<HeartbeatController>(
        key, logger_, dates_, [this] { return now_.load(); });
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

  testing::RecordingLogger logger_;
  FakeDateProvider dates_{Day(0)};
  std::atomic<int64_t> now_{1700000000};
  std::string agent_;
};

TEST_F(HeartbeatControllerTest, LogsOneDatePerDayAcrossControllers) {
  {
    auto first = MakeController(".once");
    first->LogHeartbeat();
    LogOn(*first, Day(0));
  }
  // A second start on the same day (another process, or the app created
  // again) adopts the stored day instead of adding it again.
  auto second = MakeController(".once");
  LogOn(*second, Day(0));
  EXPECT_EQ(Stored(".once"), (StoredHeartbeats{Day(0), {{agent_, {Day(0)}}}}));

  LogOn(*second, Day(1));
  EXPECT_EQ(Stored(".once"),
            (StoredHeartbeats{Day(1), {{agent_, {Day(0), Day(1)}}}}));
  EXPECT_THAT(logger_.messages(), IsEmpty());
}

TEST_F(HeartbeatControllerTest, KeepsTheLatestThirtyDatesPerUserAgent) {
  auto controller = MakeController(".month");
  std::vector<std::string> expected;
  for (int day = 0; day <= 30; ++day) {
    LogOn(*controller, Day(day));
    if (day > 0) expected.push_back(Day(day));
  }
  EXPECT_EQ(Stored(".month").heartbeats.at(agent_), expected);

  // A file written elsewhere with more dates than that is cut down to the
  // latest thirty; other agents stay as they are.
  StoredHeartbeats crowded{Day(39), {{"other/1", {Day(0)}}}};
  for (int day = 0; day < 40; ++day) {
    crowded.heartbeats[agent_].push_back(Day(day));
  }
  Store(".crowded", crowded);
  controller = MakeController(".crowded");
  LogOn(*controller, Day(50));
  expected.clear();
  for (int day = 11; day < 40; ++day) expected.push_back(Day(day));
  expected.push_back(Day(50));
  EXPECT_EQ(
      Stored(".crowded"),
      (StoredHeartbeats{Day(50), {{"other/1", {Day(0)}}, {agent_, expected}}}));
}

TEST_F(HeartbeatControllerTest, HandsOverOncePerDayAtMostEveryThirtySeconds) {
  auto controller = MakeController(".payload");
  LogOn(*controller, Day(0));
  const int64_t start = now_;
  const std::string payload = controller->TakeHeartbeatPayload();
  EXPECT_EQ(DecodePayload(payload), PayloadJson(agent_, {Day(0)}));
  EXPECT_EQ(Stored(".payload"), (StoredHeartbeats{Day(0), {}}));

  // Records of another process appear; a request 10 s later passes neither
  // the limit nor reaches the file, although it is a new day.
  const StoredHeartbeats other{Day(1), {{"other/1", {Day(1)}}}};
  Store(".payload", other);
  dates_.set_date(Day(1));
  now_ = start + 10;
  EXPECT_EQ(controller->TakeHeartbeatPayload(), "");
  EXPECT_EQ(Stored(".payload"), other);

  now_ = start + 30;
  EXPECT_EQ(DecodePayload(controller->TakeHeartbeatPayload()),
            PayloadJson("other/1", {Day(1)}));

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

  LogOn(*controller, Day(0));
  now_ += HeartbeatController::kMinSecondsBetweenPayloads;
  EXPECT_EQ(DecodePayload(controller->TakeHeartbeatPayload()),
            PayloadJson(agent_, {Day(0)}));
}

TEST_F(HeartbeatControllerTest, RateLimitPassesOneOfConcurrentCallers) {
  auto controller = MakeController(".limit");
  constexpr int kThreads = 4;
  constexpr int kRounds = 3000;
  std::vector<std::atomic<int>> passed(kRounds);
  // Every round starts 30 s after the last, with all callers at once.
  std::barrier start(kThreads, [this]() noexcept {
    now_ += HeartbeatController::kMinSecondsBetweenPayloads;
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        start.arrive_and_wait();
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
  auto controller = MakeController(".slow");
  LogOn(*controller, Day(0));
  dates_.Block();
  EXPECT_EQ(controller->TakeHeartbeatPayload(), "");  // Gave up waiting.
  dates_.entered.Wait();
  dates_.Release();
  controller.reset();  // Lets the running job finish.
  // The records went with the job's hand-over, unsent.
  EXPECT_EQ(Stored(".slow"), (StoredHeartbeats{Day(0), {}}));
}

TEST_F(HeartbeatControllerTest, FileErrorsSkipLoggingAndThePayload) {
  testing::TempDir temp;
  const std::string saved = std::getenv("XDG_DATA_HOME");
  setenv("XDG_DATA_HOME", temp.Join("file").c_str(), 1);
  std::FILE* file = std::fopen(temp.Join("file").c_str(), "w");
  std::fclose(file);
  auto controller = MakeController(".broken");
  setenv("XDG_DATA_HOME", saved.c_str(), 1);

  LogOn(*controller, Day(0));
  EXPECT_EQ(controller->TakeHeartbeatPayload(), "");
  EXPECT_THAT(logger_.messages(),
              Contains("ERROR: Unable to open '' for reading.").Times(2));
}

TEST(HeartbeatAppTest, CreatingAnAppRecordsTodayForItsPayload) {
  App* app = App::Create(testing::RequiredAppOptions(), "heartbeat-app");
  ASSERT_NE(app, nullptr);
  std::shared_ptr<HeartbeatController> controller =
      app->GetHeartbeatController();
  ASSERT_NE(controller, nullptr);
  HeartbeatControllerPeer::WaitForJobs(*controller);

  const std::string today = DateProviderImpl().GetDate();
  const std::string agent = GetUserAgent();
  const std::string path = std::string(std::getenv("XDG_DATA_HOME")) +
                           "/firebase-heartbeat/heartbeats-heartbeat-app";
  testing::RecordingLogger logger;
  StoredHeartbeats stored;
  ASSERT_TRUE(
      HeartbeatStorage(".heartbeat-app", logger).ReadHeartbeats(&stored));
  EXPECT_EQ(HeartbeatStorage(".heartbeat-app", logger).path(), path);
  EXPECT_EQ(stored, (StoredHeartbeats{today, {{agent, {today}}}}));
  EXPECT_EQ(DecodePayload(controller->TakeHeartbeatPayload()),
            PayloadJson(agent, {today}));

  controller.reset();
  delete app;
}

}  // namespace
}  // namespace heartbeat
}  // namespace firebase
