#include "firebase/base/thread_owned.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "firebase/base/no_destructor.h"

namespace firebase {
namespace {

// Counts its deletions, and checks that it is whole when deleted and
// deleted on the thread that owned it.
struct Owned {
  static constexpr uint64_t kWhole = 0x5eed5eed5eed5eedull;
  explicit Owned(std::atomic<int>* deleted)
      : deleted(deleted), owner(std::this_thread::get_id()) {}
  ~Owned() {
    EXPECT_EQ(magic, kWhole);
    EXPECT_EQ(std::this_thread::get_id(), owner);
    magic = 0;
    deleted->fetch_add(1);
  }
  uint64_t magic = kWhole;
  std::atomic<int>* deleted;
  std::thread::id owner;
};

ThreadOwned<Owned>& Slot() {
  static NoDestructor<ThreadOwned<Owned>> slot;
  return *slot;
}

TEST(ThreadOwnedTest, EachThreadHasItsOwnUntilItEnds) {
  std::atomic<int> deleted{0};
  // Many short threads, each replacing its object once, beside threads
  // that churn the heap: every object is deleted exactly once, whole, on
  // its own thread, and only when that thread ends.
  std::atomic<bool> stop{false};
  std::vector<std::thread> churn;
  for (int c = 0; c < 2; ++c) {
    churn.emplace_back([&] {
      while (!stop.load()) {
        std::vector<std::unique_ptr<char[]>> blocks;
        for (int i = 0; i < 64; ++i) blocks.emplace_back(new char[24 + i]());
      }
    });
  }
  constexpr int kThreads = 200;
  for (int round = 0; round < kThreads / 20; ++round) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 20; ++t) {
      threads.emplace_back([&] {
        EXPECT_EQ(Slot().get(), nullptr);
        Owned* first = Slot().reset(std::make_unique<Owned>(&deleted));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(Slot().get(), first);
        Owned* second = Slot().reset(std::make_unique<Owned>(&deleted));
        EXPECT_EQ(Slot().get(), second);
      });
    }
    for (auto& thread : threads) thread.join();
  }
  stop = true;
  for (auto& thread : churn) thread.join();
  // Two per thread: the replaced one at once, the last one at its end.
  EXPECT_EQ(deleted.load(), 2 * kThreads);
  // This thread never set one.
  EXPECT_EQ(Slot().get(), nullptr);
}

}  // namespace
}  // namespace firebase
