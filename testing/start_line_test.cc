#include "testing/start_line.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace firebase {
namespace test {
namespace {

// Every thread leaves each round after the round's start action and before
// the next one: none is let go early, none laps the others.
TEST(StartLineTest, EachRoundStartsOnceAllHaveArrived) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 2000;
  std::atomic<int> started{0};
  StartLine line(kThreads, [&started] { started.fetch_add(1); });
  std::atomic<int> arrived{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        arrived.fetch_add(1);
        line.ArriveAndWait();
        EXPECT_EQ(started.load(), round + 1);
        EXPECT_GE(arrived.load(), (round + 1) * kThreads);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(started.load(), kRounds);
}

}  // namespace
}  // namespace test
}  // namespace firebase
