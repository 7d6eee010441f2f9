// Futures completed by jobs on scheduler worker threads (as the services
// complete them) while other threads add and remove callbacks and copy and
// release the same futures. Meant for the tsan and asan presets.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "firebase/base/semaphore.h"
#include "firebase/futures/future.h"
#include "firebase/futures/reference_counted_future_impl.h"
#include "firebase/scheduler/scheduler.h"
#include "testing/start_line.h"

namespace firebase {
namespace {

TEST(FutureSchedulerStressTest, SchedulerCompletionsRaceCallbacksAndCopies) {
  constexpr int kFutures = 3000;
  constexpr int kSchedulers = 3;
  ReferenceCountedFutureImpl impl(2);
  std::vector<FutureHandle> handles;
  std::vector<Future<int>> futures;
  for (int i = 0; i < kFutures; ++i) {
    handles.push_back(impl.AllocFuture<int>(i % 2));
    futures.emplace_back(&impl, handles.back());
  }
  std::vector<std::atomic<int>> kept_runs(kFutures);
  std::atomic<int> removed_runs{0};
  Semaphore all_completed;
  std::atomic<int> completed{0};

  test::StartLine start(kSchedulers + 2);
  std::vector<std::thread> threads;
  // Each submitter queues completion jobs on a scheduler of its own.
  std::vector<std::unique_ptr<scheduler::Scheduler>> schedulers;
  for (int s = 0; s < kSchedulers; ++s) {
    schedulers.push_back(std::make_unique<scheduler::Scheduler>());
  }
  for (int s = 0; s < kSchedulers; ++s) {
    threads.emplace_back([&, s] {
      start.ArriveAndWait();
      for (int i = s; i < kFutures; i += kSchedulers) {
        schedulers[s]->Schedule([&, i] {
          impl.CompleteWithResult(handles[i], 0, "", i);
          if (completed.fetch_add(1) + 1 == kFutures) all_completed.Post();
        });
      }
    });
  }
  threads.emplace_back([&] {
    start.ArriveAndWait();
    for (int i = 0; i < kFutures; ++i) {
      futures[i].AddOnCompletion([&kept_runs, i](const Future<int>& done) {
        EXPECT_EQ(*done.result(), i);
        kept_runs[i].fetch_add(1);
      });
      CompletionCallbackHandle removed = futures[i].AddOnCompletion(
          [&removed_runs](const Future<int>&) { removed_runs.fetch_add(1); });
      futures[i].RemoveOnCompletion(removed);
    }
  });
  threads.emplace_back([&] {
    start.ArriveAndWait();
    for (int i = kFutures - 1; i >= 0; --i) {
      Future<int> copy = futures[i];
      Future<void> last = impl.LastResult(i % 2);
      if (copy.status() == kFutureStatusComplete) {
        EXPECT_EQ(*copy.result(), i);
      }
      copy.Release();
    }
  });
  for (std::thread& thread : threads) thread.join();
  all_completed.Wait();
  schedulers.clear();  // Joins the workers.

  for (int i = 0; i < kFutures; ++i) {
    EXPECT_EQ(kept_runs[i].load(), 1) << i;
  }
  // A removed callback runs only when completion came before its removal.
  EXPECT_LE(removed_runs.load(), kFutures);
  EXPECT_TRUE(impl.IsSafeToDelete());
}

}  // namespace
}  // namespace firebase
