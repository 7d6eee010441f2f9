#include "firebase/scheduler/scheduler.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "firebase/base/tick_count.h"

namespace firebase {
namespace scheduler {

namespace {

// The longest single wait of the worker; a later due time is reached by
// waiting again. Keeps far-off due times from overflowing the wait.
constexpr ScheduleTime kMaxWaitMs = 24 * 60 * 60 * 1000;

// `base` + `offset`, saturating instead of wrapping, so that a huge delay
// means "never" rather than "at once".
ScheduleTime AddSaturating(ScheduleTime base, ScheduleTime offset) {
  const ScheduleTime max = std::numeric_limits<ScheduleTime>::max();
  return offset > max - base ? max : base + offset;
}

}  // namespace

bool RequestHandle::Cancel() {
  if (!status_) return false;
  MutexLock lock(status_->mutex);
  if (status_->cancelled) return false;
  if (!status_->repeat && status_->triggered) return false;
  status_->cancelled = true;
  return true;
}

bool RequestHandle::IsCancelled() const {
  if (!status_) return false;
  MutexLock lock(status_->mutex);
  return status_->cancelled;
}

bool RequestHandle::IsTriggered() const {
  if (!status_) return false;
  MutexLock lock(status_->mutex);
  return status_->triggered;
}

Scheduler::Scheduler() : next_id_(1), terminating_(false) {}

Scheduler::~Scheduler() {
  CancelAllAndShutdownWorkerThread();
  // The worker is gone: the queued callbacks are deleted here, unrun.
  queue_.clear();
}

RequestHandle Scheduler::Schedule(callback::Callback* callback,
                                  ScheduleTime delay_ms,
                                  ScheduleTime repeat_ms) {
  std::unique_ptr<callback::Callback> owned(callback);
  auto status = std::make_shared<RequestStatusBlock>(repeat_ms != 0);
  {
    MutexLock lock(mutex_);
    if (!terminating_) {
      if (!thread_.joinable()) {
        thread_ = std::thread(&Scheduler::WorkerThreadRoutine, this);
      }
      auto request = std::make_unique<Request>();
      request->id = next_id_++;
      request->callback = std::move(owned);
      request->delay_ms = delay_ms;
      request->repeat_ms = repeat_ms;
      request->due = AddSaturating(GetTickCountMs(), delay_ms);
      request->status = status;
      PushLocked(std::move(request));
      wake_up_.Post();
      return RequestHandle(std::move(status));
    }
  }
  // Shutting down: the job will never run, and its handle says so. The
  // callback goes when `owned` does, outside the lock.
  status->cancelled = true;
  return RequestHandle(std::move(status));
}

RequestHandle Scheduler::Schedule(std::function<void()> function,
                                  ScheduleTime delay_ms,
                                  ScheduleTime repeat_ms) {
  return Schedule(new callback::CallbackStdFunction(std::move(function)),
                  delay_ms, repeat_ms);
}

void Scheduler::CancelAllAndShutdownWorkerThread() {
  {
    MutexLock lock(mutex_);
    if (terminating_) return;
    terminating_ = true;
  }
  wake_up_.Post();
  // thread_ is only written under the mutex while not terminating, so it is
  // stable from here on.
  if (thread_.joinable()) thread_.join();
}

bool Scheduler::RunsAfter(const RequestPtr& a, const RequestPtr& b) {
  if (a->due != b->due) return a->due > b->due;
  return a->id > b->id;
}

void Scheduler::PushLocked(RequestPtr request) {
  queue_.push_back(std::move(request));
  std::push_heap(queue_.begin(), queue_.end(), &Scheduler::RunsAfter);
}

void Scheduler::DrainWakeUps() {
  while (wake_up_.TryWait()) {
  }
}

void Scheduler::WorkerThreadRoutine() {
  for (;;) {
    const ScheduleTime now = GetTickCountMs();
    RequestPtr request;
    bool wait_forever = false;
    ScheduleTime wait_ms = 0;
    {
      MutexLock lock(mutex_);
      // Checked before anything is popped: once shutdown has begun, nothing
      // queued runs any more.
      if (terminating_) return;
      if (queue_.empty()) {
        wait_forever = true;
      } else if (queue_.front()->due > now) {
        wait_ms = std::min(queue_.front()->due - now, kMaxWaitMs);
      } else {
        std::pop_heap(queue_.begin(), queue_.end(), &Scheduler::RunsAfter);
        request = std::move(queue_.back());
        queue_.pop_back();
      }
    }

    if (!request) {
      if (wait_forever) {
        wake_up_.Wait();
      } else {
        wake_up_.TimedWait(static_cast<int64_t>(wait_ms));
      }
      DrainWakeUps();
      continue;
    }

    bool ran = false;
    {
      // Held while the callback runs, so that a concurrent Cancel() waits
      // for the run to finish and then reports it truthfully.
      MutexLock lock(request->status->mutex);
      if (request->callback && !request->status->cancelled) {
        request->callback->Run();
        request->status->triggered = true;
        ran = true;
      }
    }

    if (ran && request->repeat_ms != 0) {
      request->due = AddSaturating(now, request->repeat_ms);
      MutexLock lock(mutex_);
      PushLocked(std::move(request));
    }
    // Otherwise the request, and its callback, go here, outside every lock.
  }
}

}  // namespace scheduler
}  // namespace firebase
