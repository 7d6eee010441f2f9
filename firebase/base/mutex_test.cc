/*
 * Tests Mutex in both modes, Semaphore counting, waiting and cross-thread posting, and the
 * monotonic tick count.
 */
#include "firebase/base/mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "firebase/base/semaphore.h"
#include "firebase/base/tick_count.h"

namespace firebase {
namespace {

TEST(MutexTest, RecursiveModeMayBeTakenTwiceByItsOwner) {
  Mutex mutex(Mutex::kModeRecursive);
  MutexLock outer(mutex);
  // Same thread, second lock: only recursive mode lets this return; the locks release inner then
  // outer at scope end.
  MutexLock inner(mutex);
  EXPECT_EQ(mutex.mode(), Mutex::kModeRecursive);
}

TEST(MutexTest, BothModesExcludeOtherThreads) {
  for (Mutex::Mode mode : {Mutex::kModeRecursive, Mutex::kModeNonRecursive}) {
    Mutex mutex(mode);
    int64_t counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < 10000; ++i) {
          // Four threads times 10000 locked increments must total 40000; any lost update shows as
          // less.
          MutexLock lock(mutex);
          ++counter;
        }
      });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(counter, 40000);
  }
}

TEST(SemaphoreTest, CountsPostsAndWaits) {
  Semaphore semaphore;
  EXPECT_FALSE(semaphore.TryWait());
  semaphore.Post();
  semaphore.Post();
  EXPECT_TRUE(semaphore.TryWait());
  // Two posts make two counts: TryWait and a zero-millisecond TimedWait take one each, leaving
  // none.
  EXPECT_TRUE(semaphore.TimedWait(0));
  EXPECT_FALSE(semaphore.TryWait());
  Semaphore preloaded(2);
  preloaded.Wait();
  preloaded.Wait();
  EXPECT_FALSE(preloaded.TryWait());
}

TEST(SemaphoreTest, TimedWaitTimesOutAfterAboutTheGivenTime) {
  Semaphore semaphore;
  uint64_t start = GetTickCountMs();
  EXPECT_FALSE(semaphore.TimedWait(30));
  // 29 rather than 30 leaves a millisecond of slack for tick rounding.
  EXPECT_GE(GetTickCountMs() - start, 29u);
}

TEST(SemaphoreTest, PostFromAnotherThreadWakesAWaiter) {
  // Shared so the poster's copy keeps the semaphore alive whatever order the threads end in.
  auto semaphore = std::make_shared<Semaphore>();
  std::thread poster([semaphore] { semaphore->Post(); });
  semaphore->Wait();
  poster.join();
  EXPECT_FALSE(semaphore->TryWait());
}

TEST(SemaphoreTest, ManyWaitersEachTakeOnePost) {
  Semaphore semaphore;
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 8; ++i) {
    waiters.emplace_back([&] {
      semaphore.Wait();
      ++woken;
    });
  }
  // Eight posts for eight blocked waiters: each takes one and the count ends at zero.
  for (int i = 0; i < 8; ++i) semaphore.Post();
  for (auto& waiter : waiters) waiter.join();
  EXPECT_EQ(woken.load(), 8);
  EXPECT_FALSE(semaphore.TryWait());
}

TEST(TickCountTest, IsMonotonic) {
  uint64_t a = GetTickCountMs();
  uint64_t b = GetTickCountMs();
  EXPECT_LE(a, b);
}

}  // namespace
}  // namespace firebase
