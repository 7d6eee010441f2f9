/*
 * Exercises the callback module's counting, flushing and dispatch through its public functions,
 * and checks its log output with LogCapture. Each test starts with Reset because the module is
 * process-wide state that every test shares.
 */
#include "firebase/scheduler/callback_module.h"

#include <gtest/gtest.h>

#include "testing/log_capture.h"

namespace firebase {
namespace callback {
namespace {

using test::LogCapture;

// Brings the module back to a count of 0 whatever a test left.
void Reset() {
  while (ReferenceCount() > 0) Terminate(true);
}

TEST(CallbackModuleTest, CountsInitializeAndTerminate) {
  Reset();
  LogCapture capture;
  Initialize();
  Initialize();
  EXPECT_EQ(ReferenceCount(), 2);
  Terminate(false);
  EXPECT_EQ(ReferenceCount(), 1);
  Terminate(true);
  EXPECT_EQ(ReferenceCount(), 0);
  EXPECT_TRUE(capture.lines().empty());

  // One Terminate too many only logs a warning and leaves the count at 0.
  Terminate(false);
  EXPECT_TRUE(
      capture.Contains(kLogLevelWarning, "Callback module already shut down"));
  EXPECT_EQ(ReferenceCount(), 0);
}

TEST(CallbackModuleTest, FlushDiscardsEntriesAndEachLowersTheCount) {
  Reset();
  LogCapture capture;
  Initialize();
  int runs = 0;
  ASSERT_TRUE(AddCallback([&runs] { ++runs; }));
  ASSERT_TRUE(AddCallback([&runs] { ++runs; }));
  EXPECT_EQ(PendingCallbackCount(), 2);
  Terminate(true);  // 1 - 2 - 1 goes below zero.
  EXPECT_TRUE(capture.Contains(kLogLevelDebug,
                               "WARNING: Callback module ref count = -2"));
  EXPECT_EQ(ReferenceCount(), 0);
  EXPECT_EQ(runs, 0);
  // The flush dropped the last reference and the queue with it, so the module refuses new
  // callbacks.
  EXPECT_FALSE(AddCallback([] {}));
}

TEST(CallbackModuleTest, LastTerminateWithoutFlushWarnsOfPendingEntries) {
  Reset();
  LogCapture capture;
  Initialize();
  ASSERT_TRUE(AddCallback([] {}));
  Terminate(false);
  EXPECT_TRUE(capture.Contains(
      kLogLevelWarning,
      "Callback dispatcher shut down with 1 pending callbacks"));
  // The queue went with its entry, so the pending count reads 0 through the branch for a missing
  // queue.
  EXPECT_EQ(PendingCallbackCount(), 0);
}

TEST(CallbackModuleTest, DispatchRunsQueuedCallbacksInOrder) {
  Reset();
  Initialize();
  std::string order;
  AddCallback([&order] { order += "a"; });
  AddCallback([&order] {
    order += "b";
    AddCallback([&order] { order += "c"; });
  });
  DispatchCallbacks();
  // "c" is queued during the first dispatch, after the swap, so only the second dispatch runs it.
  EXPECT_EQ(order, "ab");
  DispatchCallbacks();
  EXPECT_EQ(order, "abc");
  Terminate(false);
}

}  // namespace
}  // namespace callback
}  // namespace firebase
