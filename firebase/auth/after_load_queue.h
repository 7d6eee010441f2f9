#ifndef FIREBASE_AUTH_AFTER_LOAD_QUEUE_H_
#define FIREBASE_AUTH_AFTER_LOAD_QUEUE_H_

#include <deque>
#include <functional>

#include "firebase/base/mutex.h"
#include "firebase/scheduler/scheduler.h"

namespace firebase {
namespace auth {

// The operations of one Auth that must wait until its stored user has
// loaded, kept in the order they were handed over.
//
// While the stored user loads (read from the store, its token renewed when
// about to expire, the listeners told the state found), Run() queues. Once
// that first notification is over, the Auth's worker runs the queued
// operations one by one, each as a job of its own that comes after the jobs
// the operation before it scheduled: every operation finds the signed-in
// user as the ones before it left it, including their network work. When
// the queue has run dry, Run() runs an operation at once, on the calling
// thread; from then on the worker's own order serves.
//
// What waits here: the engine's operations that decide by the stored user
// (an anonymous sign-in reuses a stored anonymous user), and whatever must
// keep its place among requests that arrive during the load (the
// authentication bridge hands over every request that reads or changes
// an app's sign-in state). A new operation that needs the stored user
// uses this queue rather than a listener of its own, so that it keeps its
// place among the others.
//
// An operation must not wait for the network or for another operation:
// it may run on the worker. It starts its network work as jobs on the
// worker (CallAsync and the like), which is what lets the next operation
// wait for it. An operation handed over from inside a queued one (on the
// worker) runs at once, in its place.
//
// Thread-safety: Run() may be called from any thread; Open() and Close()
// by the owning Auth only (Open() on its worker).
class AfterLoadQueue {
 public:
  // `worker`: the Auth's scheduler; it must outlive the queue's jobs.
  explicit AfterLoadQueue(scheduler::Scheduler* worker);
  ~AfterLoadQueue();

  AfterLoadQueue(const AfterLoadQueue&) = delete;
  AfterLoadQueue& operator=(const AfterLoadQueue&) = delete;

  // Runs `operation` in its turn (see above). Once Close() has been called
  // the operation is dropped unrun, and `dropped` (if any) runs instead:
  // in Close() for one that was queued, at once for one handed over later.
  // An operation with a future to complete says there how it ended.
  void Run(std::function<void()> operation,
           std::function<void()> dropped = nullptr) EXCLUDES(mutex_);

  // The load's first notification is over: runs what is queued, the first
  // operation at once. Call on the worker.
  void Open() EXCLUDES(mutex_);

  // The Auth is being deleted: what is queued is dropped unrun (their
  // `dropped` run, in order), and so is everything handed over later.
  void Close() EXCLUDES(mutex_);

 private:
  enum class State {
    kLoading,   // Queue everything.
    kDraining,  // Queue behind what the worker still has to run.
    kOpen,      // Run at once.
    kClosed,    // Drop.
  };

  // On the worker: runs the next operation, then schedules itself again
  // behind the jobs that operation scheduled; ends the draining when
  // nothing is left.
  void RunNext() EXCLUDES(mutex_);

  struct Queued {
    std::function<void()> operation;
    std::function<void()> dropped;
  };

  scheduler::Scheduler* const worker_;
  Mutex mutex_;
  State state_ GUARDED_BY(mutex_) = State::kLoading;
  std::deque<Queued> queue_ GUARDED_BY(mutex_);
};

}  // namespace auth
}  // namespace firebase

#endif  // FIREBASE_AUTH_AFTER_LOAD_QUEUE_H_
