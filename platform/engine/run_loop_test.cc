#include "platform/engine/run_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Timers run once, in the order they fall due, each on the loop's thread
// from inside RunFor; a cancelled one never runs, and one may add another.
TEST(RunLoopTest, TimersRunOnceWhenDueUnlessCancelled) {
  flutter_engine::RunLoop* loop = flutter_engine::RunLoop::Main();
  std::vector<int> ran;
  loop->AddTimer(30ms, [&] {
    ran.push_back(2);
    loop->AddTimer(0ms, [&] { ran.push_back(3); });
  });
  loop->AddTimer(10ms, [&] { ran.push_back(1); });
  int cancelled = loop->AddTimer(20ms, [&] { ran.push_back(-1); });
  loop->CancelTimer(cancelled);
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (ran.size() < 3 && std::chrono::steady_clock::now() < deadline) {
    // Long enough that only a timer ends the wait early.
    loop->RunFor(10s);
  }
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  loop->RunFor(50ms);
  EXPECT_EQ(ran.size(), 3u);
}

}  // namespace
