#ifndef FIREBASE_SCHEDULER_SCHEDULER_H_
#define FIREBASE_SCHEDULER_SCHEDULER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "firebase/base/mutex.h"
#include "firebase/base/semaphore.h"
#include "firebase/scheduler/callback.h"

namespace firebase {
namespace scheduler {

// Milliseconds, for delays, repeat intervals and due times.
typedef uint64_t ScheduleTime;

// State of one scheduled request, shared by the scheduler and the
// submitter's RequestHandle. The mutex is held while the callback runs.
struct RequestStatusBlock {
  explicit RequestStatusBlock(bool repeat_request)
      : mutex(Mutex::kModeNonRecursive),
        cancelled(false),
        triggered(false),
        repeat(repeat_request) {}

  Mutex mutex;
  bool cancelled;
  bool triggered;  // The callback has run at least once.
  bool repeat;
};

// What the submitter keeps of a scheduled request. A default-constructed
// handle refers to no request: Cancel() returns false and both flags read
// false.
//
// Thread-safety: any thread may use a handle. Cancel() waits while the
// request's callback is running, so a job must never cancel its own handle
// (it would wait for itself forever).
class RequestHandle {
 public:
  RequestHandle() = default;
  explicit RequestHandle(std::shared_ptr<RequestStatusBlock> status)
      : status_(std::move(status)) {}

  // Stops the request from running (again). False when it was already
  // cancelled, or when it runs once and has already run: the submitter
  // learns that the work happened.
  bool Cancel();
  bool IsCancelled() const;
  bool IsTriggered() const;
  bool IsValid() const { return status_ != nullptr; }

 private:
  std::shared_ptr<RequestStatusBlock> status_;
};

// Runs callbacks on a worker thread of its own, each at its due time, once
// or repeatedly, one at a time, in order of due time and then of
// submission. The thread starts with the first Schedule().
//
// Thread-safety: Schedule() and CancelAllAndShutdownWorkerThread() may be
// called from any thread, except that a job must not shut down or destroy
// the scheduler that runs it (the worker would wait for itself).
class Scheduler {
 public:
  Scheduler();
  // Shuts the worker down; callbacks still queued are deleted unrun.
  ~Scheduler();

  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Takes ownership of `callback` and runs it `delay_ms` from now, then
  // every `repeat_ms` if that is not 0. Once shutdown has begun the callback
  // is deleted at once and the handle reads as cancelled.
  RequestHandle Schedule(callback::Callback* callback,
                         ScheduleTime delay_ms = 0, ScheduleTime repeat_ms = 0);
  RequestHandle Schedule(std::function<void()> function,
                         ScheduleTime delay_ms = 0, ScheduleTime repeat_ms = 0);

  // Stops the worker after the job it is running, if any; nothing queued
  // runs any more. Waits for the worker to end. Later calls do nothing.
  void CancelAllAndShutdownWorkerThread();

 private:
  struct Request {
    uint64_t id;
    std::unique_ptr<callback::Callback> callback;
    ScheduleTime delay_ms;
    ScheduleTime repeat_ms;
    ScheduleTime due;
    std::shared_ptr<RequestStatusBlock> status;
  };
  typedef std::unique_ptr<Request> RequestPtr;

  // Heap order for std::push_heap: true when `a` runs after `b`.
  static bool RunsAfter(const RequestPtr& a, const RequestPtr& b);

  void WorkerThreadRoutine();
  void PushLocked(RequestPtr request) REQUIRES(mutex_);
  // Takes every pending wake-up, so one pass serves all of them.
  void DrainWakeUps();

  Mutex mutex_;
  // Started under the mutex while not terminating; joined without it once
  // terminating_ is set, when nothing writes it any more.
  std::thread thread_;
  uint64_t next_id_ GUARDED_BY(mutex_);
  bool terminating_ GUARDED_BY(mutex_);
  // A min-heap by due time, then id.
  std::vector<RequestPtr> queue_ GUARDED_BY(mutex_);
  Semaphore wake_up_;
};

}  // namespace scheduler
}  // namespace firebase

#endif  // FIREBASE_SCHEDULER_SCHEDULER_H_
