// Futures completed on several worker threads while other threads add and
// remove callbacks, replace single callbacks, copy, assign and release
// futures, read last results and proxies, and block on completion. Run
// under the tsan and asan presets; every count is checked at the end.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "firebase/base/semaphore.h"
#include "firebase/futures/future.h"
#include "firebase/futures/reference_counted_future_impl.h"
#include "testing/start_line.h"

namespace firebase {
namespace {

constexpr int kFutures = 5000;
constexpr int kCompleters = 3;
constexpr int kSlots = 4;

struct StressProbe {
  int index = 0;
  std::atomic<int> ran{0};
  std::atomic<int> deleted{0};
};

void StressProbeRun(const Future<void>& future, void* data) {
  auto* probe = static_cast<StressProbe*>(data);
  EXPECT_EQ(future.status(), kFutureStatusComplete);
  const int* result = static_cast<const int*>(future.result());
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(*result, probe->index);
  probe->ran.fetch_add(1);
}

void StressProbeDelete(void* data) {
  static_cast<StressProbe*>(data)->deleted.fetch_add(1);
}

TEST(FutureStressTest, ConcurrentCompletionCallbacksCopiesAndReleases) {
  ReferenceCountedFutureImpl impl(kSlots);
  std::vector<FutureHandle> handles;
  std::vector<Future<int>> futures;
  handles.reserve(kFutures);
  futures.reserve(kFutures);
  for (int i = 0; i < kFutures; ++i) {
    handles.push_back(impl.AllocFuture<int>(i % kSlots));
    futures.emplace_back(&impl, handles.back());
  }
  // Two probes per future: [2i] stays registered, [2i + 1] is removed
  // again at once (or has run already, if completion won the race).
  std::unique_ptr<StressProbe[]> probes(new StressProbe[2 * kFutures]);
  for (int i = 0; i < 2 * kFutures; ++i) probes[i].index = i / 2;
  std::unique_ptr<std::atomic<int>[]> single_runs(
      new std::atomic<int>[kFutures]);
  for (int i = 0; i < kFutures; ++i) single_runs[i] = 0;
  Future<int> shared;
  std::atomic<int> proxies_completed{0};

  constexpr int kThreads = kCompleters + 6;
  // Every thread starts at once, so that their work overlaps.
  test::StartLine start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kCompleters; ++t) {
    threads.emplace_back([&, t] {
      start.ArriveAndWait();
      for (int i = t; i < kFutures; i += kCompleters) {
        impl.CompleteWithResult(handles[i], 0, "done", i);
        if (i % 16 == 0) std::this_thread::yield();
      }
    });
  }
  for (int removing = 0; removing < 2; ++removing) {
    threads.emplace_back([&, removing] {
      start.ArriveAndWait();
      for (int i = 0; i < kFutures; ++i) {
        StressProbe* probe = &probes[2 * i + removing];
        CompletionCallbackHandle registered = impl.AddCompletionCallback(
            handles[i], StressProbeRun, probe, StressProbeDelete, false);
        if (removing) impl.RemoveCompletionCallback(handles[i], registered);
      }
    });
  }
  threads.emplace_back([&] {
    start.ArriveAndWait();
    // Single callbacks, each replacing the one before unless it ran.
    for (int i = 0; i < kFutures; ++i) {
      for (int round = 0; round < 2; ++round) {
        futures[i].OnCompletion([&single_runs, i](const Future<int>& done) {
          EXPECT_EQ(*done.result(), i);
          single_runs[i].fetch_add(1);
        });
      }
      Future<int> copy = shared;
      if (copy.status() == kFutureStatusComplete) {
        EXPECT_NE(copy.result(), nullptr);
      }
    }
  });
  threads.emplace_back([&] {
    start.ArriveAndWait();
    // Copies, assignments, last results and proxies.
    for (int i = 0; i < kFutures; ++i) {
      Future<int> copy = futures[i];
      if (copy.status() == kFutureStatusComplete) {
        EXPECT_EQ(*copy.result(), i);
      }
      shared = copy;
      Future<void> last = impl.LastResult(i % kSlots);
      Future<void> proxy = impl.LastResultProxy(i % kSlots);
      if (proxy.status() == kFutureStatusComplete) {
        EXPECT_NE(proxy.result(), nullptr);
      }
      copy.Release();
    }
    shared.Release();
  });
  threads.emplace_back([&] {
    start.ArriveAndWait();
    // New last results whose proxies complete with them, while the thread
    // above reads the same slots.
    for (int i = 0; i < kFutures / 4; ++i) {
      FutureHandle handle = impl.AllocFuture<int>(i % kSlots);
      Future<void> proxy = impl.LastResultProxy(i % kSlots);
      proxy.OnCompletion([&proxies_completed](const Future<void>& done) {
        EXPECT_EQ(*static_cast<const int*>(done.result()), -1);
        proxies_completed.fetch_add(1);
      });
      impl.CompleteWithResult(handle, 0, "", -1);
    }
  });
  threads.emplace_back([&] {
    start.ArriveAndWait();
    // Callers that block until a future completes.
    for (int i = kFutures - 1; i >= 0; i -= 50) {
      auto done = std::make_shared<Semaphore>();
      futures[i].AddOnCompletion([done](const Future<int>&) { done->Post(); });
      done->Wait();
      EXPECT_EQ(*futures[i].result(), i);
    }
  });
  for (std::thread& thread : threads) thread.join();

  for (int i = 0; i < kFutures; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(futures[i].status(), kFutureStatusComplete);
    EXPECT_EQ(*futures[i].result(), i);
    EXPECT_EQ(probes[2 * i].ran.load(), 1);
    EXPECT_EQ(probes[2 * i].deleted.load(), 1);
    EXPECT_LE(probes[2 * i + 1].ran.load(), 1);
    EXPECT_EQ(probes[2 * i + 1].deleted.load(), 1);
    EXPECT_GE(single_runs[i].load(), 1);
    EXPECT_LE(single_runs[i].load(), 2);
  }
  EXPECT_EQ(proxies_completed.load(), kFutures / 4);
  EXPECT_TRUE(impl.IsSafeToDelete());
}

}  // namespace
}  // namespace firebase
