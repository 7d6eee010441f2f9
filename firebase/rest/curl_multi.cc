#include "firebase/rest/curl_multi.h"

#include <algorithm>

#include "firebase/base/log.h"

namespace firebase {
namespace rest {
namespace internal {

namespace {

// Upper bound of one wait; libcurl's own timers and wake-ups cut it short.
constexpr int kMaxWaitMs = 60000;

}  // namespace

CurlMulti::Waiter::Waiter(CURL* easy, Request* request, Response* response,
                          const void* group)
    : transfer(easy, request, response),
      wake(std::make_shared<std::counting_semaphore<>>(0)) {
  transfer.set_group(group);
}

CurlMulti::CurlMulti() : multi_(curl_multi_init()) {
  if (multi_ == nullptr) {
    LogError("curl_multi != nullptr");
    LogAssert("curl multi handle failed to initialize");
  }
}

CurlMulti::~CurlMulti() {
  if (multi_ == nullptr) return;
  {
    // The shutdown jumps the queue: transfers queued behind it are
    // cancelled rather than started.
    MutexLock lock(mutex_);
    shutting_down_ = true;
    if (callers_ > 0) {
      queue_.insert(queue_.begin(),
                    Action{Action::kShutdown, nullptr, nullptr});
    }
  }
  curl_multi_wakeup(multi_);
  {
    MutexLock lock(mutex_);
    while (callers_ > 0 || leading_) idle_.Wait(mutex_);
  }
  curl_multi_cleanup(multi_);
}

void CurlMulti::Add(Waiter* waiter) {
  bool wake;
  {
    MutexLock lock(mutex_);
    ++callers_;
    waiters_.push_back(waiter);
    queue_.push_back(Action{Action::kAdd, waiter, nullptr});
    wake = leading_;
  }
  // The leader may be asleep in curl_multi_poll.
  if (wake) curl_multi_wakeup(multi_);
}

void CurlMulti::Wait(Waiter* waiter) {
  std::shared_ptr<std::counting_semaphore<>> next;  // Takes over the lead.
  {
    MutexLock lock(mutex_);
    while (!waiter->done) {
      if (!leading_) {
        leading_ = true;
        mutex_.Release();
        Lead(waiter);
        mutex_.Acquire();
        leading_ = false;
        if (!waiters_.empty()) {
          // Somebody whose transfer still runs takes over.
          next = waiters_.front()->wake;
        } else {
          // Nothing runs or waits to start: what is left (a cancellation
          // of a group that has ended) must not reach a later group that
          // happens to have the same address.
          queue_.clear();
        }
        break;
      }
      mutex_.Release();
      waiter->wake->acquire();
      mutex_.Acquire();
    }
    if (--callers_ == 0 && shutting_down_) idle_.SignalAll();
  }
  if (next != nullptr) next->release();
}

void CurlMulti::CancelGroup(const void* group) {
  {
    MutexLock lock(mutex_);
    // Nothing in flight: nothing of the group to end.
    if (waiters_.empty()) return;
    queue_.push_back(Action{Action::kCancelGroup, nullptr, group});
  }
  curl_multi_wakeup(multi_);
}

void CurlMulti::Lead(Waiter* self) {
  for (;;) {
    TakeActions();
    if (self->done) return;
    int running = 0;
    curl_multi_perform(multi_, &running);
    FinishDone();
    if (self->done) return;
    curl_multi_poll(multi_, nullptr, 0, kMaxWaitMs, nullptr);
  }
}

void CurlMulti::TakeActions() {
  {
    MutexLock lock(mutex_);
    taken_.swap(queue_);
  }
  for (const Action& action : taken_) {
    switch (action.kind) {
      case Action::kShutdown:
        cancel_new_ = true;
        CancelRunning(nullptr, /*all=*/true);
        break;
      case Action::kCancelGroup:
        CancelRunning(action.group, /*all=*/false);
        break;
      case Action::kAdd:
        StartTransfer(action.waiter);
        break;
    }
  }
  taken_.clear();
}

void CurlMulti::StartTransfer(Waiter* waiter) {
  if (!cancel_new_ && waiter->transfer.Start(multi_)) {
    running_.push_back(waiter);
  } else {
    Finish(waiter, CurlTransfer::Outcome::kCancelled);
  }
}

void CurlMulti::CancelRunning(const void* group, bool all) {
  std::vector<Waiter*> cancelled;
  auto end = std::stable_partition(
      running_.begin(), running_.end(), [group, all](const Waiter* waiter) {
        return !all && waiter->transfer.group() != group;
      });
  cancelled.assign(end, running_.end());
  running_.erase(end, running_.end());
  for (Waiter* waiter : cancelled) {
    Finish(waiter, CurlTransfer::Outcome::kCancelled);
  }
}

void CurlMulti::FinishDone() {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    // The message is gone once its handle leaves the multi handle.
    CURLcode result = message->data.result;
    char* record = nullptr;
    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &record);
    auto* transfer = reinterpret_cast<CurlTransfer*>(record);
    auto entry = std::find_if(running_.begin(), running_.end(),
                              [transfer](const Waiter* waiter) {
                                return &waiter->transfer == transfer;
                              });
    if (entry == running_.end()) continue;
    Waiter* waiter = *entry;
    running_.erase(entry);
    Finish(waiter, result);
  }
}

template <typename Outcome>
void CurlMulti::Finish(Waiter* waiter, Outcome outcome) {
  waiter->transfer.Finish(outcome);
  std::shared_ptr<std::counting_semaphore<>> wake;
  {
    MutexLock lock(mutex_);
    waiter->done = true;
    waiters_.erase(std::find(waiters_.begin(), waiters_.end(), waiter));
    wake = waiter->wake;
  }
  // From here on the waiter may leave and go; its semaphore stays.
  wake->release();
}

}  // namespace internal
}  // namespace rest
}  // namespace firebase
