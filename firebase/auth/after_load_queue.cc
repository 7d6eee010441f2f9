#include "firebase/auth/after_load_queue.h"

#include <utility>

namespace firebase {
namespace auth {

namespace {

// The queue whose operation this thread is running, if any: an operation
// handed over from inside it is already in its turn.
thread_local const AfterLoadQueue* running_queue = nullptr;

}  // namespace

AfterLoadQueue::AfterLoadQueue(scheduler::Scheduler* worker)
    : worker_(worker) {}

AfterLoadQueue::~AfterLoadQueue() = default;

void AfterLoadQueue::Run(std::function<void()> operation,
                         std::function<void()> dropped) {
  bool closed = false;
  {
    MutexLock lock(mutex_);
    switch (state_) {
      case State::kLoading:
        queue_.push_back({std::move(operation), std::move(dropped)});
        return;
      case State::kDraining:
        if (running_queue == this) break;
        queue_.push_back({std::move(operation), std::move(dropped)});
        return;
      case State::kOpen:
        break;
      case State::kClosed:
        closed = true;
        break;
    }
  }
  if (!closed) {
    operation();
  } else if (dropped) {
    dropped();  // the operation goes unrun, destroyed outside the lock
  }
}

void AfterLoadQueue::Open() {
  {
    MutexLock lock(mutex_);
    if (state_ != State::kLoading) return;
    state_ = State::kDraining;
  }
  RunNext();
}

void AfterLoadQueue::Close() {
  std::deque<Queued> dropped;
  {
    MutexLock lock(mutex_);
    state_ = State::kClosed;
    dropped.swap(queue_);
  }
  // Told and destroyed here, without the lock: what they hold may call
  // back.
  for (Queued& queued : dropped) {
    if (queued.dropped) queued.dropped();
  }
}

void AfterLoadQueue::RunNext() {
  std::function<void()> operation;
  {
    MutexLock lock(mutex_);
    if (state_ != State::kDraining) return;
    if (queue_.empty()) {
      state_ = State::kOpen;
      return;
    }
    operation = std::move(queue_.front().operation);
    queue_.pop_front();
  }
  running_queue = this;
  operation();
  running_queue = nullptr;
  operation = nullptr;
  // Behind the jobs the operation scheduled, so that the next one finds
  // their work done.
  worker_->Schedule([this] { RunNext(); });
}

}  // namespace auth
}  // namespace firebase
