#include "host/close_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>

#include "platform/engine/run_loop.h"

namespace {

// Signals arrive faster than the loop reads them: once the pipe is full
// the handler's write fails, and the code the signal interrupted still
// finds its own errno. The loop then calls back once for all of them.
TEST(CloseSignalsTest, SignalsReachTheLoopAndLeaveErrnoAlone) {
  int calls = 0;
  {
    CloseSignals signals([&calls] { ++calls; });
    // Past any pipe's default capacity (64 KiB).
    int changed = 0;
    for (int i = 0; i < 70000; ++i) {
      errno = EDOM;
      raise(i % 2 ? SIGINT : SIGTERM);
      if (errno != EDOM) ++changed;
    }
    EXPECT_EQ(changed, 0);
    flutter_engine::RunLoop::Main()->RunFor(std::chrono::milliseconds(100));
    EXPECT_EQ(calls, 1);
  }
  // The handlers are gone with the object.
  struct sigaction current = {};
  sigaction(SIGTERM, nullptr, &current);
  EXPECT_EQ(current.sa_handler, SIG_DFL);
}

}  // namespace
