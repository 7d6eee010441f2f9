// Shows the foundation at work: log lines at every level, futures completed
// by jobs on a scheduler's worker thread, their callbacks, and what the
// caller saw. scripts/run runs it before the authentication demonstration.
#include <cstdio>
#include <string>
#include <thread>

#include "firebase/base/log.h"
#include "firebase/base/semaphore.h"
#include "firebase/futures/future.h"
#include "firebase/futures/reference_counted_future_impl.h"
#include "firebase/scheduler/scheduler.h"
#include "firebase/util/variant.h"
#include "firebase/util/variant_json.h"

namespace {

// The static is set on the first call, so the thread that calls first is the one named the main
// thread.
std::string ThreadName() {
  static const std::thread::id main_thread = std::this_thread::get_id();
  return std::this_thread::get_id() == main_thread ? "main thread"
                                                   : "worker thread";
}

}  // namespace

int main() {
  using firebase::Future;
  using firebase::FutureHandle;

  // The debug line is dropped at the default info level. The minimum is lowered to verbose for two
  // lines and then put back to info.
  std::printf("== Log levels (the minimum level starts at info)\n");
  firebase::LogDebug("hidden: below the minimum level");
  firebase::LogInfo("an info line");
  firebase::LogWarning("a warning line");
  firebase::LogError("an error line");
  firebase::SetLogLevel(firebase::kLogLevelVerbose);
  firebase::LogMessage(firebase::kLogLevelVerbose, "verbose, once lowered");
  firebase::LogDebug("debug, once lowered");
  firebase::SetLogLevel(firebase::kLogLevelInfo);

  std::printf("\n== Futures completed on a scheduler thread\n");
  // There is one operation slot, and all three futures are allocated under operation 0, so
  // LastResult(0) reflects whichever of them completed last.
  firebase::ReferenceCountedFutureImpl futures(/*operation count=*/1);
  firebase::scheduler::Scheduler scheduler;
  firebase::Semaphore all_done;
  constexpr int kJobs = 3;
  for (int i = 0; i < kJobs; ++i) {
    FutureHandle handle = futures.AllocFuture<std::string>(0);
    Future<std::string> future(&futures, handle);
    // The callback is attached before the job is scheduled, so it is already in place when the
    // worker completes the future.
    future.OnCompletion([i](const Future<std::string>& done) {
      std::printf("callback %d on the %s: status %d, error %d, result \"%s\"\n",
                  i, ThreadName().c_str(), done.status(), done.error(),
                  done.result()->c_str());
    });
    std::printf("future %d allocated on the %s, status %d (pending)\n", i,
                ThreadName().c_str(), future.status());
    // The job captures futures and all_done by reference. This holds only because main waits on
    // all_done before either goes out of scope.
    scheduler.Schedule([&futures, &all_done, handle, i] {
      std::string result = "job " + std::to_string(i) + " ran on the " +
                           ThreadName();
      // Job 2 completes with error 7 and a message. The other jobs complete with error 0 and an
      // empty message.
      futures.CompleteWithResult(handle, i == 2 ? 7 : 0,
                                 i == 2 ? "job 2 reports an error" : "",
                                 result);
      all_done.Post();
    });
  }
  // There is one Wait per Post, so the loop returns only after all three jobs have completed their
  // futures.
  for (int i = 0; i < kJobs; ++i) all_done.Wait();
  Future<void> last = futures.LastResult(0);
  std::printf("last result of operation 0: status %d, error %d, \"%s\"\n",
              last.status(), last.error(), last.error_message());

  std::printf("\n== Variant and JSON\n");
  // The JSON text is parsed into a Variant map, which is then written back out compactly and then
  // indented.
  firebase::Variant profile = firebase::JsonToVariant(
      "{\"login\":\"octocat\",\"id\":583231,\"site_admin\":false}");
  std::printf("compact: %s\n", firebase::VariantToJson(profile, false).c_str());
  std::printf("pretty:\n%s\n", firebase::VariantToJson(profile, true).c_str());
  return 0;
}
