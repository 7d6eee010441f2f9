#include "firebase/scheduler/scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "firebase/base/mutex.h"
#include "firebase/base/semaphore.h"
#include "firebase/scheduler/callback.h"

namespace firebase {
namespace scheduler {
namespace {

using callback::BlockingCallback;
using callback::Callback;
using callback::CallbackStdFunction;
using callback::CallbackVariadic;

// Order in which jobs ran, appended from the worker thread.
class Journal {
 public:
  void Add(int value) {
    MutexLock lock(mutex_);
    values_.push_back(value);
  }
  std::vector<int> values() {
    MutexLock lock(mutex_);
    return values_;
  }

 private:
  Mutex mutex_;
  std::vector<int> values_;
};

// Counts its runs and its destruction, so tests see whether a queued
// callback was run, dropped or both.
class CountingCallback : public Callback {
 public:
  CountingCallback(std::atomic<int>* runs, std::atomic<int>* deletions)
      : runs_(runs), deletions_(deletions) {}
  ~CountingCallback() override { ++*deletions_; }
  void Run() override { ++*runs_; }

 private:
  std::atomic<int>* runs_;
  std::atomic<int>* deletions_;
};

// Blocks the worker inside a job until Open(), after telling the test it
// has started. The job owns the shared state, so the gate may go first.
class Gate {
 public:
  std::function<void()> Job() {
    return [state = state_] {
      state->started.Post();
      state->open.Wait();
    };
  }
  void WaitUntilStarted() { state_->started.Wait(); }
  void Open() { state_->open.Post(); }

 private:
  struct State {
    Semaphore started;
    Semaphore open;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Waits until every job scheduled before it has run (or been dropped).
void Flush(Scheduler& scheduler, ScheduleTime delay_ms = 0) {
  auto done = std::make_shared<Semaphore>();
  scheduler.Schedule(new BlockingCallback(nullptr, done), delay_ms);
  done->Wait();
}

TEST(SchedulerTest, RunsByDueTimeThenSubmissionOrder) {
  Scheduler scheduler;
  Journal journal;
  Gate gate;
  scheduler.Schedule(gate.Job());
  gate.WaitUntilStarted();
  // Queued while the worker is busy, so only the heap decides the order.
  scheduler.Schedule([&] { journal.Add(80); }, 80);
  scheduler.Schedule([&] { journal.Add(40); }, 40);
  for (int i = 0; i < 5; ++i) {
    scheduler.Schedule([&journal, i] { journal.Add(i); });
  }
  gate.Open();
  Flush(scheduler, 120);
  EXPECT_EQ(journal.values(), (std::vector<int>{0, 1, 2, 3, 4, 40, 80}));
}

TEST(SchedulerTest, DelayedRequestRunsAfterLaterImmediateOne) {
  Scheduler scheduler;
  Journal journal;
  scheduler.Schedule([&] { journal.Add(50); }, 50);
  scheduler.Schedule([&] { journal.Add(0); });
  Flush(scheduler, 60);
  EXPECT_EQ(journal.values(), (std::vector<int>{0, 50}));
}

TEST(SchedulerTest, CancelBeforeRunStopsTheCallback) {
  Scheduler scheduler;
  std::atomic<int> runs{0}, deletions{0};
  Gate gate;
  scheduler.Schedule(gate.Job());
  gate.WaitUntilStarted();
  RequestHandle handle =
      scheduler.Schedule(new CountingCallback(&runs, &deletions));
  EXPECT_TRUE(handle.Cancel());
  EXPECT_FALSE(handle.Cancel());
  gate.Open();
  Flush(scheduler);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(deletions, 1);
  EXPECT_TRUE(handle.IsCancelled());
  EXPECT_FALSE(handle.IsTriggered());
}

TEST(SchedulerTest, CancelAfterOneShotRanReportsThatItRan) {
  Scheduler scheduler;
  std::atomic<int> runs{0}, deletions{0};
  RequestHandle handle =
      scheduler.Schedule(new CountingCallback(&runs, &deletions));
  Flush(scheduler);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(deletions, 1);
  EXPECT_TRUE(handle.IsTriggered());
  EXPECT_FALSE(handle.Cancel());
  EXPECT_FALSE(handle.IsCancelled());
}

// Cancel() of a running one-shot waits for the run and then says it ran.
TEST(SchedulerTest, CancelDuringRunWaitsAndReportsTheRun) {
  Scheduler scheduler;
  Gate gate;
  RequestHandle handle = scheduler.Schedule(gate.Job());
  gate.WaitUntilStarted();
  std::atomic<bool> cancel_returned{false};
  bool cancelled = true;
  std::thread canceller([&] {
    cancelled = handle.Cancel();
    cancel_returned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(cancel_returned);
  gate.Open();
  canceller.join();
  EXPECT_FALSE(cancelled);
  EXPECT_TRUE(handle.IsTriggered());
}

TEST(SchedulerTest, RepeatingRequestRunsUntilCancelled) {
  Scheduler scheduler;
  std::atomic<int> runs{0};
  Semaphore three_runs;
  RequestHandle handle = scheduler.Schedule(
      [&] {
        if (++runs == 3) three_runs.Post();
      },
      0, 1);
  three_runs.Wait();
  // Repeating requests stay cancellable after they have run.
  EXPECT_TRUE(handle.IsTriggered());
  EXPECT_TRUE(handle.Cancel());
  const int runs_at_cancel = runs;
  EXPECT_FALSE(handle.Cancel());
  // The repeat would be due long before this flush.
  Flush(scheduler, 20);
  EXPECT_EQ(runs, runs_at_cancel);
}

TEST(SchedulerTest, DestructionDeletesQueuedCallbacksUnrun) {
  std::atomic<int> runs{0}, deletions{0};
  auto dropped = std::make_shared<Semaphore>();
  {
    Scheduler scheduler;
    scheduler.Schedule(new CountingCallback(&runs, &deletions), 3600 * 1000);
    scheduler.Schedule(
        new BlockingCallback(new CountingCallback(&runs, &deletions), dropped),
        3600 * 1000);
  }
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(deletions, 2);
  // A BlockingCallback dropped unrun still releases its waiter.
  EXPECT_TRUE(dropped->TryWait());
}

// Once shutdown has begun, due requests still queued are not run, and a
// new request is refused with a handle that reads as cancelled.
TEST(SchedulerTest, ShutdownRunsNothingQueuedAndRefusesNewRequests) {
  std::atomic<int> runs{0}, deletions{0};
  auto scheduler = std::make_unique<Scheduler>();
  Gate gate;
  scheduler->Schedule(gate.Job());
  gate.WaitUntilStarted();
  scheduler->Schedule(new CountingCallback(&runs, &deletions));

  std::thread shutdown([&] { scheduler->CancelAllAndShutdownWorkerThread(); });
  // Probe until the shutdown has begun; each refused probe is deleted at
  // once and never runs.
  RequestHandle probe;
  int probes = 0;
  const auto give_up =
      std::chrono::steady_clock::now() + std::chrono::seconds(10);
  do {
    probe = scheduler->Schedule(new CountingCallback(&runs, &deletions));
    ++probes;
  } while (!probe.IsCancelled() && std::chrono::steady_clock::now() < give_up);
  ASSERT_TRUE(probe.IsCancelled()) << "Schedule accepted work after shutdown";
  EXPECT_FALSE(probe.IsTriggered());
  EXPECT_FALSE(probe.Cancel());
  gate.Open();
  shutdown.join();

  EXPECT_EQ(runs, 0);
  // The refused probe is gone already; the due request waits for the
  // destructor.
  EXPECT_EQ(deletions, 1);
  scheduler->CancelAllAndShutdownWorkerThread();  // A second call is a no-op.
  scheduler.reset();
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(deletions, probes + 1);
}

TEST(SchedulerTest, DefaultHandleRefersToNothing) {
  RequestHandle handle;
  EXPECT_FALSE(handle.IsValid());
  EXPECT_FALSE(handle.Cancel());
  EXPECT_FALSE(handle.IsCancelled());
  EXPECT_FALSE(handle.IsTriggered());
}

// Many submitters and cancellers at once: each submitter's jobs run in its
// own order, cancelled ones never run, and TSan sees no race.
TEST(SchedulerTest, ConcurrentSubmittersKeepTheirOrder) {
  constexpr int kThreads = 4;
  constexpr int kJobs = 200;
  Scheduler scheduler;
  std::vector<std::vector<int>> seen(kThreads);  // Written by the worker.
  std::atomic<int> cancelled_ran{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kJobs; ++i) {
        scheduler.Schedule([&seen, t, i] { seen[t].push_back(i); });
        RequestHandle doomed =
            scheduler.Schedule([&cancelled_ran] { ++cancelled_ran; });
        if (!doomed.Cancel()) {
          // It already ran; then it must say so.
          EXPECT_TRUE(doomed.IsTriggered());
          --cancelled_ran;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  Flush(scheduler);
  EXPECT_EQ(cancelled_ran, 0);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<size_t>(kJobs));
    for (int i = 0; i < kJobs; ++i) EXPECT_EQ(seen[t][i], i);
  }
}

void Append3(Journal* journal, int a, int b) {
  journal->Add(a);
  journal->Add(b);
}

TEST(CallbackTest, VariadicCallsTheFunctionWithItsArguments) {
  Journal journal;
  CallbackVariadic<Journal*, int, int> callback(&Append3, &journal, 1, 2);
  callback.Run();
  callback.Run();
  EXPECT_EQ(journal.values(), (std::vector<int>{1, 2, 1, 2}));
}

TEST(CallbackTest, EmptyStdFunctionIsAProgrammingError) {
  CallbackStdFunction callback{std::function<void()>()};
  EXPECT_THROW(callback.Run(), std::bad_function_call);
}

TEST(CallbackTest, BlockingCallbackRunsThenReleasesOnDestruction) {
  std::atomic<int> runs{0}, deletions{0};
  auto semaphore = std::make_shared<Semaphore>();
  {
    BlockingCallback blocking(new CountingCallback(&runs, &deletions),
                              semaphore);
    blocking.Run();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(semaphore->TryWait());
  }
  EXPECT_EQ(deletions, 1);
  EXPECT_TRUE(semaphore->TryWait());
}

}  // namespace
}  // namespace scheduler
}  // namespace firebase
