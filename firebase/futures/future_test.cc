/*
 * Tests the untyped and typed Future layers over a ReferenceCountedFutureImpl. Copies, moves,
 * assignments and Release keep the backing alive exactly while some Future holds it. A detached
 * Future reads as invalid. Typed callbacks see results and errors, single callbacks replace each
 * other while added ones can be removed, and waits cover the running of callbacks.
 */
#include "firebase/futures/future.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "firebase/futures/future_wait.h"
#include "firebase/futures/reference_counted_future_impl.h"
#include "firebase/base/semaphore.h"

namespace firebase {
namespace {

// Whether the future `id` still has a backing, i.e. somebody holds it.
bool Alive(ReferenceCountedFutureImpl& impl, FutureHandleId id) {
  // A handle without an API adds no reference, so the query itself never keeps the future alive.
  return impl.GetFutureStatus(FutureHandle(id)) != kFutureStatusInvalid;
}

void ExpectDetached(const Future<void>& future) {
  EXPECT_EQ(future.status(), kFutureStatusInvalid);
  EXPECT_EQ(future.error(), -1);
  EXPECT_EQ(future.error_message(), nullptr);
  EXPECT_EQ(future.result(), nullptr);
}

TEST(FutureTest, DetachedFutureReadsAsInvalid) {
  Future<int> future;
  ExpectDetached(future);
  EXPECT_EQ(future.result(), nullptr);
  bool ran = false;
  // With no API there is nothing to register on, so neither callback can ever run.
  future.OnCompletion([&ran](const Future<int>&) { ran = true; });
  EXPECT_FALSE(
      future.AddOnCompletion([&ran](const Future<int>&) { ran = true; })
          .is_valid());
  EXPECT_FALSE(ran);
  EXPECT_EQ(kInvalidFutureHandle.id(), 0u);
  EXPECT_EQ(kInvalidFutureHandle.api(), nullptr);
}

TEST(FutureTest, CopiesMovesAndReleasesCountReferences) {
  ReferenceCountedFutureImpl impl(0);
  FutureHandleId id;
  Future<std::string> original;
  {
    // This handle's reference ends with the block; from then on `original` is the holder.
    FutureHandle handle = impl.AllocFuture<std::string>(-1);
    id = handle.id();
    original = Future<std::string>(&impl, handle);
  }
  Future<std::string> copy(original);
  Future<std::string> assigned;
  assigned = copy;
  // Assigning the same future again drops one reference and adds one, leaving the count unchanged.
  assigned = copy;  // Over the same future: still one reference each.
  Future<std::string>& same = assigned;
  assigned = same;  // Self-assignment changes nothing.
  Future<std::string> moved(std::move(copy));
  ExpectDetached(copy);

  original.Release();
  ExpectDetached(original);
  moved = Future<std::string>();
  // `original` and `moved` have let go, yet `assigned` still holds, so the backing remains.
  EXPECT_TRUE(Alive(impl, id));
  // An id-only handle is enough to complete the future without touching the reference count.
  impl.CompleteWithResult(FutureHandle(id), 0, "", std::string("kept"));
  EXPECT_EQ(*assigned.result(), "kept");
  Future<std::string> last = std::move(assigned);
  ExpectDetached(assigned);
  EXPECT_TRUE(Alive(impl, id));
  last.Release();
  // That was the last reference, so the backing is gone and the status reads invalid.
  EXPECT_FALSE(Alive(impl, id));
}

TEST(FutureTest, TypedAccessAndCallbacks) {
  ReferenceCountedFutureImpl impl(1);
  FutureHandle handle = impl.AllocFuture<std::string>(0);
  Future<std::string> future(&impl, handle);
  EXPECT_EQ(future.status(), kFutureStatusPending);
  EXPECT_EQ(future.result(), nullptr);

  std::string typed_seen;
  // The typed wrapper hands this callback a Future<std::string> copy of the untyped future it
  // receives.
  future.AddOnCompletion([&typed_seen](const Future<std::string>& done) {
    typed_seen = *done.result();
  });
  struct Seen {
    std::string value;
    int error = 0;
  } pointer_seen;
  future.OnCompletion(
      [](const Future<std::string>& done, void* user_data) {
        auto* seen = static_cast<Seen*>(user_data);
        seen->value = *done.result();
        seen->error = done.error();
      },
      &pointer_seen);
  impl.CompleteWithResult(handle, 2, "two", std::string("text"));

  EXPECT_EQ(typed_seen, "text");
  EXPECT_EQ(pointer_seen.value, "text");
  EXPECT_EQ(pointer_seen.error, 2);
  EXPECT_STREQ(future.error_message(), "two");
  // A last result read back as its type.
  Future<std::string> last(impl.LastResult(0));
  EXPECT_EQ(*last.result(), "text");
}

TEST(FutureTest, WaitForCompletion) {
  ReferenceCountedFutureImpl impl(0);
  // A default Future is invalid, and a future that is gone counts as done, so this returns at
  // once.
  EXPECT_TRUE(WaitForCompletion(Future<void>()));  // Invalid: nothing to wait.
  FutureHandle handle = impl.AllocFuture<std::string>(0);
  Future<std::string> future(&impl, handle);
  // Still pending, so the 10 ms limit runs out and the wait reports false.
  EXPECT_FALSE(WaitForCompletion(future, 10));
  std::thread completer([&impl, handle] {
    impl.CompleteWithResult(handle, 0, "", std::string("done"));
  });
  EXPECT_TRUE(WaitForCompletion(future));
  completer.join();
  EXPECT_EQ(*future.result(), "done");
  // A timeout of 0 still returns true when the future is already complete.
  EXPECT_TRUE(WaitForCompletion(future, 0));  // Already complete.
}

// A completion is announced before its callbacks run: the wait ends only
// once every callback has returned, on whichever thread it runs, and a
// timed wait gives up while one still runs.
TEST(FutureTest, WaitForCompletionWaitsForTheCallbacks) {
  struct Case {
    const char* name;
    bool registered_after_completion;  // Runs on the registering thread.
  };
  for (const Case& test : {Case{"registered before completion", false},
                           Case{"registered after completion", true}}) {
    SCOPED_TRACE(test.name);
    ReferenceCountedFutureImpl impl(0);
    FutureHandle handle = impl.AllocFuture<void>(-1);
    Future<void> future(&impl, handle);
    Semaphore entered, leave;
    std::atomic<bool> returned{false};
    auto blocking = [&](const Future<void>&) {
      entered.Post();
      leave.Wait();
      returned = true;
    };
    std::thread runner;
    // Registering on a completed future runs the callback at once on the registering thread, so
    // `runner` blocks inside it.
    if (test.registered_after_completion) {
      impl.Complete(handle, 0);
      runner = std::thread([&] { future.AddOnCompletion(blocking); });
    } else {
      future.AddOnCompletion(blocking);
      runner = std::thread([&] { impl.Complete(handle, 0); });
    }
    entered.Wait();
    EXPECT_EQ(future.status(), kFutureStatusComplete);
    // Complete, but the callback is still inside `leave.Wait()`, so the timed wait must give up.
    EXPECT_FALSE(WaitForCompletion(future, 20));
    leave.Post();
    // Once the callback returns, the unbounded wait ends, and `returned` is already set when it
    // does.
    EXPECT_TRUE(WaitForCompletion(future));
    EXPECT_TRUE(returned);
    runner.join();
  }
}

TEST(FutureTest, OnCompletionReplacesAndAddOnCompletionRemoves) {
  ReferenceCountedFutureImpl impl(0);
  FutureHandle handle = impl.AllocFuture<void>(-1);
  Future<void> future(&impl, handle);
  auto replaced_state = std::make_shared<int>(0);
  std::string ran;
  future.OnCompletion(
      [replaced_state, &ran](const Future<void>&) { ran += "replaced "; });
  future.OnCompletion([&ran](const Future<void>&) { ran += "single "; });
  // Only the first single callback captured `replaced_state`; a count of 1 shows the replaced
  // callback was destroyed, not just skipped.
  EXPECT_EQ(replaced_state.use_count(), 1);
  CompletionCallbackHandle removed = future.AddOnCompletion(
      [&ran](const Future<void>&) { ran += "removed "; });
  future.AddOnCompletion([&ran](const Future<void>&) { ran += "added"; });
  future.RemoveOnCompletion(removed);
  impl.Complete(handle, 0);
  // The single callback runs first, then the added ones in order; the removed one never runs.
  EXPECT_EQ(ran, "single added");
}

// A callback may touch the very Future it was registered through: the
// Future's own lock is not held while the API runs callbacks.
TEST(FutureTest, CallbackMayUseTheFutureItWasRegisteredOn) {
  ReferenceCountedFutureImpl impl(0);
  FutureHandle handle = impl.AllocFuture<int>(-1);
  Future<int> future(&impl, handle);
  // Completed before registration, so OnCompletion below runs its callback right away on this
  // thread.
  impl.CompleteWithResult(handle, 0, "", 6);
  int seen = 0;
  future.OnCompletion([&future, &seen](const Future<int>&) {
    seen = *future.result();
    Future<int> copy = future;
    // Releasing the Future from inside its own callback works only because the Future's
    // non-recursive mutex is not held while the API runs callbacks.
    future.Release();
  });
  EXPECT_EQ(seen, 6);
  ExpectDetached(future);
}

}  // namespace
}  // namespace firebase
