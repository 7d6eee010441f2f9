/*
 * Exercises the reference-counted future store through its public calls: allocating typed
 * backings, completing them, and reading status, error, message and result. It also checks the
 * references held by handles, last-result slots, registered callbacks and proxies. Each test
 * builds its own store and drives it directly. The fixture resets Tracked's live count and
 * requires it to be zero at teardown, so any backing left alive by a stray reference fails the
 * test. Further cases cover callback order, replacement, removal and late registration, id
 * wraparound, context data, reported assertions, and destroying the store while futures remain.
 */
#include "firebase/futures/reference_counted_future_impl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "firebase/base/semaphore.h"
#include "testing/log_capture.h"

namespace firebase {
namespace {

using test::LogCapture;

// A result type that counts its live instances, so that tests can see when
// a backing (which owns its result) is destroyed.
struct Tracked {
  // Constructions minus destructions across the whole process; shared by every test, so the
  // fixture resets it.
  static int live;
  Tracked() { ++live; }
  // Copies count as well, so every destructor run has a matching increment and the balance stays
  // exact.
  Tracked(const Tracked& other) : value(other.value) { ++live; }
  // Assignment creates no object, so the count is untouched.
  Tracked& operator=(const Tracked&) = default;
  ~Tracked() { --live; }
  int value = 0;
};
int Tracked::live = 0;

class FutureImplTest : public ::testing::Test {
 protected:
  // Reset here because the counter is static; a leak in one test would otherwise spill into the
  // next.
  void SetUp() override { Tracked::live = 0; }
  // Every Tracked, including those owned by backings, must be gone, so each test has to drop every
  // reference it took.
  void TearDown() override { EXPECT_EQ(Tracked::live, 0); }
};

TEST_F(FutureImplTest, ReleasedHandleReadsAsInvalid) {
  // The argument is the number of last-result slots, as last_result_count() confirms in
  // LastResults.
  ReferenceCountedFutureImpl impl(1);
  FutureHandleId id;
  {
    // Slot index -1 stores nothing, so this handle holds the only reference.
    FutureHandle handle = impl.AllocFuture<Tracked>(-1);
    id = handle.id();
    EXPECT_NE(id, 0u);
    EXPECT_EQ(impl.GetFutureStatus(handle), kFutureStatusPending);
    EXPECT_EQ(impl.GetFutureError(handle), 0);
    EXPECT_STREQ(impl.GetFutureErrorMessage(handle), "");
    // The Tracked already exists (live is 1), yet a pending future exposes no result.
    EXPECT_EQ(impl.GetFutureResult(handle), nullptr);  // Not complete yet.
    EXPECT_EQ(Tracked::live, 1);
  }
  // Leaving the scope dropped the sole reference, destroying the backing together with its
  // Tracked.
  EXPECT_EQ(Tracked::live, 0);
  FutureHandle gone(id);
  EXPECT_EQ(impl.GetFutureStatus(gone), kFutureStatusInvalid);
  // A missing future reads as error -1 with the message "Invalid Future".
  EXPECT_EQ(impl.GetFutureError(gone), -1);
  EXPECT_STREQ(impl.GetFutureErrorMessage(gone), "Invalid Future");
  EXPECT_EQ(impl.GetFutureResult(gone), nullptr);
  // Nothing happens to a handle that names no future.
  impl.Complete(gone, 1, "late");
  impl.AddReference(gone);
  impl.RemoveReference(gone);
  EXPECT_EQ(impl.GetFutureStatus(gone), kFutureStatusInvalid);
}

TEST_F(FutureImplTest, HandlesCountReferences) {
  ReferenceCountedFutureImpl impl(0);
  auto copy = std::make_unique<FutureHandle>();
  {
    // With zero slots, index 0 is out of range, so only handles reference this future.
    FutureHandle original = impl.AllocFuture<Tracked>(0);  // No slot 0.
    *copy = original;
    FutureHandle moved(std::move(original));
    // A moved-from handle is detached, so moving adds no reference.
    EXPECT_EQ(original.api(), nullptr);
    EXPECT_EQ(moved.api(), &impl);
    FutureHandle assigned;
    // Move-assigning into an empty handle transfers the reference instead of adding one.
    assigned = std::move(moved);
    EXPECT_EQ(Tracked::live, 1);
  }
  // The copy alone keeps the future.
  EXPECT_EQ(Tracked::live, 1);
  EXPECT_EQ(impl.GetFutureStatus(*copy), kFutureStatusPending);
  // Destroying the last handle destroys the backing and its result.
  copy.reset();
  EXPECT_EQ(Tracked::live, 0);
}

TEST_F(FutureImplTest, CompleteStoresOutcomeAndResult) {
  ReferenceCountedFutureImpl impl(1);
  FutureHandle plain = impl.AllocFuture<void>(-1);
  FutureHandle copied = impl.AllocFuture<std::string>(-1);
  FutureHandle filled = impl.AllocFuture<std::vector<int>>(-1);

  // A void future takes only an error; a null message reads back as an empty string.
  impl.Complete(plain, 7, nullptr);
  impl.CompleteWithResult(copied, 0, "ok", std::string("result"));
  // The lambda receives a pointer to the backing's own result and fills it in place.
  impl.Complete<std::vector<int>>(filled, 3, "filled",
                                  [](std::vector<int>* data) {
                                    data->assign({1, 2, 3});
                                  });

  EXPECT_EQ(impl.GetFutureStatus(plain), kFutureStatusComplete);
  EXPECT_EQ(impl.GetFutureError(plain), 7);
  EXPECT_STREQ(impl.GetFutureErrorMessage(plain), "");  // null -> empty
  EXPECT_EQ(impl.GetFutureResult(plain), nullptr);      // void has none
  EXPECT_EQ(*static_cast<const std::string*>(impl.GetFutureResult(copied)),
            "result");
  EXPECT_STREQ(impl.GetFutureErrorMessage(copied), "ok");
  EXPECT_EQ(*static_cast<const std::vector<int>*>(impl.GetFutureResult(filled)),
            (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(impl.GetFutureError(filled), 3);
}

// Each slot holds a reference to the future most recently allocated with its index.
TEST_F(FutureImplTest, LastResults) {
  ReferenceCountedFutureImpl impl(2);
  EXPECT_EQ(impl.last_result_count(), 2u);
  EXPECT_EQ(impl.LastResult(0).status(), kFutureStatusInvalid);

  FutureHandle first = impl.AllocFuture<Tracked>(0);
  // The Future adds its own reference, separate from the handle's.
  Future<Tracked> first_future(&impl, first);
  FutureHandle second = impl.AllocFuture<Tracked>(0);
  // Allocating again with index 0 replaces first in the slot; slot 1 was never used.
  EXPECT_EQ(impl.LastResult(0).GetHandle(), second);
  EXPECT_EQ(impl.LastResult(1).status(), kFutureStatusInvalid);

  // The first stays valid while its own holders hold it.
  impl.CompleteWithResult(first, 0, "", Tracked());
  EXPECT_EQ(first_future.status(), kFutureStatusComplete);
  first = FutureHandle();
  // Two live: first, kept by first_future alone, and second, kept by its handle and slot 0.
  EXPECT_EQ(Tracked::live, 2);
  first_future.Release();
  // Release dropped first's last holder.
  EXPECT_EQ(Tracked::live, 1);

  // Indexes out of range store nothing and read as invalid.
  impl.AllocFuture<void>(-1);
  // With two slots, -1 and 2 are out of range, so slot 0 still names second.
  impl.AllocFuture<void>(2);
  EXPECT_EQ(impl.LastResult(0).GetHandle(), second);
  EXPECT_EQ(impl.LastResult(-1).status(), kFutureStatusInvalid);
  EXPECT_EQ(impl.LastResult(2).status(), kFutureStatusInvalid);

  // The slot holds its own reference.
  FutureHandleId second_id = second.id();
  second = FutureHandle();
  // Still pending, because slot 0 holds a reference of its own.
  EXPECT_EQ(impl.GetFutureStatus(FutureHandle(second_id)),
            kFutureStatusPending);
  // Clearing the slot drops that reference: the last holder is gone.
  impl.ClearLastResult(0);
  // Index 5 is out of range and is ignored.
  impl.ClearLastResult(5);
  EXPECT_EQ(impl.LastResult(0).status(), kFutureStatusInvalid);
  EXPECT_EQ(impl.GetFutureStatus(FutureHandle(second_id)),
            kFutureStatusInvalid);
  // No future is left, so the store reports true.
  EXPECT_TRUE(impl.IsSafeToDelete());
}

TEST_F(FutureImplTest, IdsSkipZeroAndLiveIdsWhenTheyWrap) {
  constexpr FutureHandleId kMax = std::numeric_limits<FutureHandleId>::max();
  ReferenceCountedFutureImpl impl(0);
  impl.SetNextFutureIdForTesting(kMax);
  FutureHandle last = impl.AllocFuture<void>(-1);
  EXPECT_EQ(last.id(), kMax);
  // The temporary handle issued the wrapped id and was released at the end of the statement, so id
  // 1 is free again and the counter now stands at 2.
  EXPECT_EQ(impl.AllocFuture<void>(-1).id(), 1u);

  // An id still in use when the counter comes round is not issued twice.
  FutureHandle one = impl.AllocFuture<void>(-1);
  EXPECT_EQ(one.id(), 2u);
  impl.SetNextFutureIdForTesting(kMax - 1);
  FutureHandle before_max = impl.AllocFuture<void>(-1);
  EXPECT_EQ(before_max.id(), kMax - 1);
  // Trace: the counter at kMax - 1 issues kMax - 1. kMax is still held by last and 0 is never
  // issued, so the next id is 1, whose earlier holder is gone.
  EXPECT_EQ(impl.AllocFuture<void>(-1).id(), 1u);  // kMax and 2 are live.
  FutureHandle after = impl.AllocFuture<void>(-1);
  // Id 2 is held by one, so it is skipped and 3 is issued.
  EXPECT_EQ(after.id(), 3u);
  EXPECT_EQ(impl.GetFutureStatus(last), kFutureStatusPending);
}

// ---- Completion callbacks ----

TEST_F(FutureImplTest, CallbacksRunSingleFirstThenInOrderOfAddition) {
  ReferenceCountedFutureImpl impl(1);
  FutureHandle handle = impl.AllocFuture<int>(0);
  std::vector<std::string> ran;
  auto record = [&ran](const char* name) {
    // Each callback checks the completed result before recording its name.
    return [&ran, name](const Future<void>& future) {
      EXPECT_EQ(future.status(), kFutureStatusComplete);
      EXPECT_EQ(*static_cast<const int*>(future.result()), 42);
      ran.push_back(name);
    };
  };
  impl.AddCompletionFunction(handle, record("a"), false);
  // The callback added with true runs before all the others, whatever the order of registration.
  impl.AddCompletionFunction(handle, record("single"), true);
  impl.AddCompletionFunction(handle, record("b"), false);
  impl.CompleteWithResult(handle, 0, "", 42);
  EXPECT_EQ(ran, (std::vector<std::string>{"single", "a", "b"}));
}

TEST_F(FutureImplTest, SingleCallbackIsReplaced) {
  ReferenceCountedFutureImpl impl(1);
  FutureHandle handle = impl.AllocFuture<void>(0);
  // The shared_ptr's use count shows whether the captured function object still exists.
  auto first_state = std::make_shared<int>(0);
  int first_ran = 0;
  int second_ran = 0;
  impl.AddCompletionFunction(
      handle, [first_state, &first_ran](const Future<void>&) { ++first_ran; },
      true);
  // Two: the local and the copy captured in the stored function.
  EXPECT_EQ(first_state.use_count(), 2);
  impl.AddCompletionFunction(
      handle, [&second_ran](const Future<void>&) { ++second_ran; }, true);
  // The replaced function object is gone at once, not at completion.
  EXPECT_EQ(first_state.use_count(), 1);
  impl.Complete(handle, 0);
  EXPECT_EQ(first_ran, 0);
  EXPECT_EQ(second_ran, 1);
}

struct Probe {
  int ran = 0;
  int deleted = 0;
};
// Plain-function callback; user data carries the Probe whose counters the test reads.
void ProbeCallback(const Future<void>&, void* data) {
  ++static_cast<Probe*>(data)->ran;
}
// Counts how often the store releases the user data.
void ProbeDelete(void* data) { ++static_cast<Probe*>(data)->deleted; }

TEST_F(FutureImplTest, RemovedCallbacksDoNotRunAndReleaseTheirData) {
  ReferenceCountedFutureImpl impl(0);
  FutureHandle handle = impl.AllocFuture<void>(-1);
  Probe single, kept, removed;
  CompletionCallbackHandle single_handle = impl.AddCompletionCallback(
      handle, ProbeCallback, &single, ProbeDelete, true);
  impl.AddCompletionCallback(handle, ProbeCallback, &kept, ProbeDelete, false);
  CompletionCallbackHandle removed_handle = impl.AddCompletionCallback(
      handle, ProbeCallback, &removed, ProbeDelete, false);
  EXPECT_TRUE(removed_handle.is_valid());
  // The returned handle exposes the user data it was registered with.
  EXPECT_EQ(removed_handle.user_data, &removed);

  impl.RemoveCompletionCallback(handle, single_handle);
  impl.RemoveCompletionCallback(handle, removed_handle);
  // The second removal finds nothing, and the data is not released twice (deleted stays 1).
  impl.RemoveCompletionCallback(handle, removed_handle);  // Nothing left.
  EXPECT_EQ(single.deleted, 1);
  EXPECT_EQ(removed.deleted, 1);
  impl.Complete(handle, 0);
  EXPECT_EQ(single.ran, 0);
  EXPECT_EQ(removed.ran, 0);
  EXPECT_EQ(kept.ran, 1);
  // A callback that ran still has its data released afterwards.
  EXPECT_EQ(kept.deleted, 1);
}

TEST_F(FutureImplTest, CallbackAddedAfterCompletionRunsAtOnceOnThisThread) {
  ReferenceCountedFutureImpl impl(0);
  FutureHandle handle = impl.AllocFuture<void>(-1);
  impl.Complete(handle, 5, "done");
  std::thread::id ran_on;
  for (bool single : {true, false}) {
    ran_on = std::thread::id();
    CompletionCallbackHandle result = impl.AddCompletionFunction(
        handle,
        [&ran_on](const Future<void>& future) {
          EXPECT_EQ(future.error(), 5);
          ran_on = std::this_thread::get_id();
        },
        single);
    // Nothing stays registered, so the returned handle is invalid.
    EXPECT_FALSE(result.is_valid());
    // Run synchronously, on the thread that registered it.
    EXPECT_EQ(ran_on, std::this_thread::get_id());
  }
  Probe probe;
  EXPECT_FALSE(impl.AddCompletionCallback(handle, ProbeCallback, &probe,
                                          ProbeDelete, false)
                   .is_valid());
  EXPECT_EQ(probe.ran, 1);
  // Ran once, then the data was released at once.
  EXPECT_EQ(probe.deleted, 1);

  // On a future that is gone nothing runs, and the data is released.
  Probe late;
  // An unknown id never runs the callback but still releases its data.
  EXPECT_FALSE(impl.AddCompletionCallback(FutureHandle(999), ProbeCallback,
                                          &late, ProbeDelete, true)
                   .is_valid());
  EXPECT_EQ(late.ran, 0);
  EXPECT_EQ(late.deleted, 1);
}

TEST_F(FutureImplTest, RegisteredCallbackKeepsTheFutureAlive) {
  ReferenceCountedFutureImpl impl(0);
  FutureHandleId id;
  {
    FutureHandle handle = impl.AllocFuture<Tracked>(-1);
    id = handle.id();
    impl.AddCompletionFunction(
        handle,
        [](const Future<void>& future) {
          EXPECT_EQ(static_cast<const Tracked*>(future.result())->value, 9);
        },
        false);
  }
  // The handle is gone, but the registered callback's reference keeps the backing and its Tracked.
  EXPECT_EQ(Tracked::live, 1);
  Tracked result;
  result.value = 9;
  impl.CompleteWithResult(FutureHandle(id), 0, "", result);
  // Having run, the callback let go of the future.
  EXPECT_EQ(Tracked::live, 1);  // `result` alone.
  EXPECT_EQ(impl.GetFutureStatus(FutureHandle(id)), kFutureStatusInvalid);
}

TEST_F(FutureImplTest, CallbacksRunWithTheApiMutexReleased) {
  ReferenceCountedFutureImpl impl(1);
  FutureHandle handle = impl.AllocFuture<int>(0);
  FutureStatus seen_elsewhere = kFutureStatusInvalid;
  impl.AddCompletionFunction(
      handle,
      [&impl, &seen_elsewhere](const Future<void>&) {
        // Another thread gets into the API while this callback runs.
        std::thread other([&impl, &seen_elsewhere] {
          seen_elsewhere = impl.LastResult(0).status();
        });
        other.join();
        // And this one may allocate, complete and register again.
        FutureHandle nested = impl.AllocFuture<void>(-1);
        impl.Complete(nested, 0);
        // The nested future is already complete, so the callback runs at once and an invalid
        // handle comes back.
        EXPECT_FALSE(impl.AddCompletionFunction(
                             nested, [](const Future<void>&) {}, true)
                         .is_valid());
      },
      true);
  impl.Complete(handle, 0);
  // The other thread saw the slot's future as complete, so status is set before callbacks run.
  EXPECT_EQ(seen_elsewhere, kFutureStatusComplete);
}

// Two callbacks running at once on two threads: the API is not safe to
// delete until both have returned, whichever returns first.
TEST_F(FutureImplTest, IsSafeToDeleteWaitsForEveryRunningCallback) {
  ReferenceCountedFutureImpl impl(2);
  EXPECT_TRUE(impl.IsSafeToDelete());
  FutureHandle first = impl.AllocFuture<void>(0);
  FutureHandle second = impl.AllocFuture<void>(1);
  // Pending futures make the store report false.
  EXPECT_FALSE(impl.IsSafeToDelete());

  // Each callback posts entered, and then blocks on its own leave semaphore until the test posts
  // it.
  Semaphore entered;
  Semaphore leave_first, leave_second;
  impl.AddCompletionFunction(
      first,
      [&](const Future<void>&) {
        entered.Post();
        leave_first.Wait();
      },
      true);
  impl.AddCompletionFunction(
      second,
      [&](const Future<void>&) {
        entered.Post();
        leave_second.Wait();
      },
      true);
  std::thread first_thread([&] { impl.Complete(first, 0); });
  std::thread second_thread([&] { impl.Complete(second, 0); });
  // Two waits: both callbacks are running at the same time.
  entered.Wait();
  entered.Wait();
  EXPECT_FALSE(impl.IsSafeToDelete());
  leave_first.Post();
  first_thread.join();
  // First has returned, but second's callback is still running.
  EXPECT_FALSE(impl.IsSafeToDelete());
  leave_second.Post();
  second_thread.join();
  // True once both have returned, even though both handles and both slots still refer to the
  // completed futures.
  EXPECT_TRUE(impl.IsSafeToDelete());
}

// ---- Proxies ----

TEST_F(FutureImplTest, LastResultProxyCompletesWithItsSubject) {
  ReferenceCountedFutureImpl impl(1);
  FutureHandle subject = impl.AllocFuture<Tracked>(0);
  // While the subject is pending, each call makes a fresh proxy future with its own handle.
  Future<void> proxy = impl.LastResultProxy(0);
  Future<void> second_proxy = impl.LastResultProxy(0);
  EXPECT_NE(proxy.GetHandle(), subject);
  EXPECT_NE(proxy.GetHandle(), second_proxy.GetHandle());
  EXPECT_EQ(proxy.status(), kFutureStatusPending);
  // Proxies carry no Tracked of their own.
  EXPECT_EQ(Tracked::live, 1);  // Proxies share the subject's result.

  int proxy_ran = 0;
  proxy.OnCompletion([&](const Future<void>& future) {
    EXPECT_EQ(future.error(), 4);
    ++proxy_ran;
  });
  Tracked result;
  result.value = 11;
  impl.CompleteWithResult(subject, 4, "four", result);
  EXPECT_EQ(proxy_ran, 1);
  EXPECT_EQ(proxy.status(), kFutureStatusComplete);
  EXPECT_STREQ(proxy.error_message(), "four");
  // The proxy's result pointer is the subject's result.
  EXPECT_EQ(proxy.result(), impl.GetFutureResult(subject));
  EXPECT_EQ(second_proxy.result(), impl.GetFutureResult(subject));

  // Once complete, the last result itself is returned.
  EXPECT_EQ(impl.LastResultProxy(0).GetHandle(), subject);
  // Slot 1 does not exist with one slot.
  EXPECT_EQ(impl.LastResultProxy(1).status(), kFutureStatusInvalid);
}

TEST_F(FutureImplTest, ProxyKeepsItsSubjectAlive) {
  ReferenceCountedFutureImpl impl(1);
  FutureHandleId subject_id;
  Future<void> proxy;
  {
    FutureHandle subject = impl.AllocFuture<Tracked>(0);
    subject_id = subject.id();
    proxy = impl.LastResultProxy(0);
  }
  // This replaces the subject in slot 0; only the proxy still keeps the subject alive.
  impl.AllocFuture<void>(0);  // The slot lets go of the subject.
  EXPECT_EQ(Tracked::live, 1);
  Tracked result;
  result.value = 3;
  impl.CompleteWithResult(FutureHandle(subject_id), 0, "", result);
  EXPECT_EQ(static_cast<const Tracked*>(proxy.result())->value, 3);
  proxy.Release();
  // Releasing the proxy dropped the subject's last holder.
  EXPECT_EQ(Tracked::live, 1);  // `result` alone: the subject went too.
  EXPECT_EQ(impl.GetFutureStatus(FutureHandle(subject_id)),
            kFutureStatusInvalid);
}

// ---- Context data ----

TEST_F(FutureImplTest, ContextDataIsFreedWithTheFutureOrWhenReplaced) {
  ReferenceCountedFutureImpl impl(0);
  std::vector<int> freed;
  struct Context {
    std::vector<int>* freed;
    int tag;
  };
  auto free_context = [](void* data) {
    auto* context = static_cast<Context*>(data);
    context->freed->push_back(context->tag);
    // The free function owns the context and deletes it.
    delete context;
  };
  {
    FutureHandle handle = impl.AllocFuture<void>(-1);
    impl.SetContextData(handle, new Context{&freed, 1}, free_context);
    // Replacing context data frees the previous value at once.
    impl.SetContextData(handle, new Context{&freed, 2}, free_context);
    EXPECT_EQ(freed, std::vector<int>{1});
  }
  // Destroying the backing freed the current context.
  EXPECT_EQ(freed, (std::vector<int>{1, 2}));
  // Without a future to keep it, it is freed at once.
  impl.SetContextData(FutureHandle(12345), new Context{&freed, 3},
                      free_context);
  EXPECT_EQ(freed, (std::vector<int>{1, 2, 3}));
}

// ---- Broken invariants ----

// Each row breaks one invariant; the assertion is reported (the test's sink
// does not abort) and the code takes its failure path.
TEST_F(FutureImplTest, InvariantViolationsAreAssertedAndSurvived) {
  struct Case {
    std::vector<std::string> assertions;
    void (*run)(ReferenceCountedFutureImpl& impl);
  };
  // Static, so the capture-less lambdas can reach it; no delete function is given, so it is never
  // freed.
  static int stack_data = 0;
  // Each row lists the assertion messages it should produce, in order.
  const Case cases[] = {
      {{"GetFutureStatus(handle) == kFutureStatusPending"},
       [](ReferenceCountedFutureImpl& impl) {
         FutureHandle handle = impl.AllocFuture<int>(-1);
         int ran = 0;
         impl.AddCompletionFunction(
             handle, [&ran](const Future<void>&) { ++ran; }, false);
         impl.CompleteWithResult(handle, 1, "first", 1);
         // Completing twice is asserted; the check below shows the second call changes nothing.
         impl.CompleteWithResult(handle, 2, "second", 2);
         // The first outcome stands and nothing runs twice.
         EXPECT_EQ(impl.GetFutureError(handle), 1);
         EXPECT_STREQ(impl.GetFutureErrorMessage(handle), "first");
         EXPECT_EQ(*static_cast<const int*>(impl.GetFutureResult(handle)), 1);
         EXPECT_EQ(ran, 1);
       }},
      {{"data_delete_fn != nullptr"},
       [](ReferenceCountedFutureImpl& impl) {
         // Released without anything to free it with: left alone.
         impl.AllocFuture(-1, &stack_data, nullptr);
       }},
      {{"(delete_context_data_fn != nullptr) || (context_data == nullptr)",
        "context_data_delete_fn != nullptr"},
       [](ReferenceCountedFutureImpl& impl) {
         // Kept, and left alone when the future goes.
         FutureHandle handle = impl.AllocFuture<void>(-1);
         impl.SetContextData(handle, &stack_data, nullptr);
       }},
      {{"backing->status != kFutureStatusComplete"},
       [](ReferenceCountedFutureImpl& impl) {
         // A proxy completed on its own keeps its outcome when the subject
         // completes.
         FutureHandle subject = impl.AllocFuture<int>(0);
         Future<void> proxy = impl.LastResultProxy(0);
         // The proxy is completed directly, before its subject.
         impl.Complete(proxy.GetHandle(), 8, "own");
         impl.CompleteWithResult(subject, 0, "", 5);
         EXPECT_EQ(proxy.error(), 8);
         EXPECT_EQ(impl.GetFutureStatus(subject), kFutureStatusComplete);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assertions[0]);
    // The capture is set up before the store, so assertions raised while the store is destroyed
    // are recorded too.
    LogCapture capture;
    {
      // A fresh store per row, destroyed inside the capture's scope.
      ReferenceCountedFutureImpl impl(1);
      c.run(impl);
    }
    EXPECT_EQ(capture.messages(kLogLevelAssert), c.assertions);
  }
}

// ---- Destruction ----

TEST_F(FutureImplTest, DestroyingTheApiDetachesWhatIsLeftAndWarns) {
  LogCapture capture;
  auto impl = std::make_unique<ReferenceCountedFutureImpl>(1);
  FutureHandle handle = impl->AllocFuture<Tracked>(0);
  Future<Tracked> future(impl.get(), handle);
  Future<void> proxy = impl->LastResultProxy(0);
  Probe probe;
  impl->AddCompletionCallback(handle, ProbeCallback, &probe, ProbeDelete,
                              false);
  FutureHandle released = impl->AllocFuture<void>(-1);
  // This future has no holder left, and it adds no warning (the count below stays 1).
  released = FutureHandle();

  char expected[256];
  // Builds the expected warning text with the same format, id and address as the message under
  // test.
  std::snprintf(
      expected, sizeof(expected),
      "Future with handle %d still exists though its backing API 0x%X is "
      "being deleted. Please call Future::Release() before deleting the "
      "backing API.",
      static_cast<int>(handle.id()),
      static_cast<unsigned>(reinterpret_cast<uintptr_t>(impl.get())));
  // Destroying the store with futures still held.
  impl.reset();

  // The handle still holds its reference, so its backing is reported.
  EXPECT_TRUE(capture.Contains(kLogLevelWarning, expected));
  // Exactly one warning, for handle's id.
  EXPECT_EQ(capture.messages(kLogLevelWarning).size(), 1u);
  // Every Tracked is gone although handle and future still exist.
  EXPECT_EQ(Tracked::live, 0);
  EXPECT_EQ(probe.ran, 0);
  // The callback never ran, yet its data was released.
  EXPECT_EQ(probe.deleted, 1);

  // The destroyed store detached the handle.
  EXPECT_EQ(handle.api(), nullptr);
  EXPECT_EQ(future.status(), kFutureStatusInvalid);
  EXPECT_EQ(future.error(), -1);
  // Through a detached Future the message is null, while the store reported "Invalid Future" for a
  // missing id.
  EXPECT_EQ(future.error_message(), nullptr);
  EXPECT_EQ(future.result(), nullptr);
  EXPECT_EQ(proxy.status(), kFutureStatusInvalid);
  // Copying a detached Future is allowed, and the copy reads as invalid too.
  Future<Tracked> copy = future;  // Still harmless.
  EXPECT_EQ(copy.status(), kFutureStatusInvalid);
}

}  // namespace
}  // namespace firebase
