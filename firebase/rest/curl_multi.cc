#include "firebase/rest/curl_multi.h"

#include <algorithm>

#include "firebase/base/log.h"

namespace firebase {
namespace rest {
namespace internal {

namespace {

// Upper bound of one poll; a wake-up or libcurl's timer cuts it short.
constexpr int kMaxWaitMs = 60000;

}  // namespace

CurlMulti::Waiter::Waiter(CURL* easy, Request* request, Response* response,
                          const void* group)
    : transfer(easy, request, response) {
  transfer.set_group(group);
}

CurlMulti::CurlMulti() : multi_(curl_multi_init()) {
  if (multi_ == nullptr) {
    LogError("curl_multi != nullptr");
    LogAssert("curl multi handle failed to initialize");
    return;
  }
  curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlMulti::OnSocket);
  curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlMulti::OnTimer);
  curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
}

CurlMulti::~CurlMulti() {
  if (multi_ == nullptr) return;
  MutexLock lock(mutex_);
  shutting_down_ = true;
  CancelRunning(nullptr, /*all=*/true);
  while (callers_ > 0) idle_.Wait(mutex_);
  // Under the lock: libcurl reports the sockets it closes.
  curl_multi_cleanup(multi_);
}

void CurlMulti::Add(Waiter* waiter) {
  ThreadPoller* poller = ThreadPoller::ForThisThread();
  MutexLock lock(mutex_);
  ++callers_;
  waiter->poller = poller;
  // Listed first: libcurl may report the transfer's sockets while adding.
  running_.push_back(waiter);
  if (poller == nullptr) {
    LogError("no wake-up for the thread waiting for an HTTP transfer");
    Finish(waiter, CurlTransfer::Outcome::kCancelled);
  } else if (shutting_down_ || !waiter->transfer.Start(multi_)) {
    Finish(waiter, CurlTransfer::Outcome::kCancelled);
  }
}

void CurlMulti::Wait(Waiter* waiter) {
  // The poller's entries from an earlier wait on this thread are all
  // consumed: every wait ends with a drive.
  MutexLock lock(mutex_);
  for (;;) {
    Drive(waiter);
    if (waiter->done) break;
    int timeout_ms = PreparePoll(waiter);
    waiter->polling = true;
    mutex_.Release();
    waiter->poller->Poll(timeout_ms);
    mutex_.Acquire();
    waiter->polling = false;
  }
  // This caller's last drive may have moved the timer.
  WakeLeaderForTimer();
  if (--callers_ == 0 && shutting_down_) idle_.SignalAll();
}

void CurlMulti::CancelGroup(const void* group) {
  MutexLock lock(mutex_);
  CancelRunning(group, /*all=*/false);
}

int CurlMulti::OnSocket(CURL* easy, curl_socket_t socket, int what, void* self,
                        void* /*socket_data*/) {
  auto* multi = static_cast<CurlMulti*>(self);
  // libcurl calls back only from calls made under the lock.
  multi->mutex_.AssertHeld();
  multi->UpdateWatch(easy, socket, what);
  return 0;
}

int CurlMulti::OnTimer(CURLM* /*multi*/, long timeout_ms, void* self) {
  auto* multi = static_cast<CurlMulti*>(self);
  multi->mutex_.AssertHeld();
  if (timeout_ms < 0) {
    multi->deadline_.reset();
  } else {
    multi->deadline_ = Clock::now() + std::chrono::milliseconds(timeout_ms);
  }
  return 0;
}

void CurlMulti::UpdateWatch(CURL* easy, curl_socket_t socket, int what) {
  auto watch = std::find_if(
      watches_.begin(), watches_.end(),
      [socket](const Watch& entry) { return entry.socket == socket; });
  if (what == CURL_POLL_REMOVE) {
    // A sleeper still polling it at worst wakes once for nothing.
    if (watch != watches_.end()) watches_.erase(watch);
    return;
  }
  Waiter* owner = RunningWith(easy);
  if (watch == watches_.end()) {
    watches_.push_back(Watch{socket, what, owner});
  } else {
    watch->what = what;
    watch->owner = owner;
  }
  // Whoever watches the socket must poll it anew.
  Wake(owner != nullptr ? owner : leader_);
}

void CurlMulti::Drive(Waiter* self) {
  driver_ = self;
  if (self->poller != nullptr) {
    for (PollEntry& entry : self->poller->entries()) {
      if (entry.ready == 0) continue;
      int ready = entry.ready;
      entry.ready = 0;
      Act(entry.socket, ready);
    }
  }
  if (deadline_.has_value() && *deadline_ <= Clock::now()) {
    Act(CURL_SOCKET_TIMEOUT, 0);
  }
  driver_ = nullptr;
}

void CurlMulti::Act(curl_socket_t socket, int ready) {
  int running = 0;
  curl_multi_socket_action(multi_, socket, ready, &running);
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    // The message is gone once its handle leaves the multi handle.
    CURLcode result = message->data.result;
    if (Waiter* waiter = RunningWith(message->easy_handle)) {
      Finish(waiter, result);
    }
  }
}

CurlMulti::Waiter* CurlMulti::RunningWith(CURL* easy) {
  auto running = std::find_if(
      running_.begin(), running_.end(),
      [easy](const Waiter* waiter) { return waiter->transfer.easy() == easy; });
  return running != running_.end() ? *running : nullptr;
}

int CurlMulti::PreparePoll(Waiter* self) {
  if (leader_ == nullptr) leader_ = self;
  bool leads = leader_ == self;
  std::vector<PollEntry>& entries = self->poller->entries();
  entries.clear();
  for (const Watch& watch : watches_) {
    if (watch.owner == self || (leads && watch.owner == nullptr)) {
      entries.push_back(PollEntry{watch.socket, watch.what});
    }
  }
  int timeout_ms = kMaxWaitMs;
  Clock::time_point now = Clock::now();
  if (leads && deadline_.has_value()) {
    // Rounded up: waking just before the timer is due would only poll
    // again at once.
    auto until = std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - now);
    timeout_ms =
        static_cast<int>(std::clamp<int64_t>(until.count(), 0, kMaxWaitMs));
  }
  if (leads) {
    self->polled_deadline = now + std::chrono::milliseconds(timeout_ms);
  } else {
    WakeLeaderForTimer();
  }
  return timeout_ms;
}

void CurlMulti::WakeLeaderForTimer() {
  if (leader_ != nullptr && deadline_.has_value() &&
      *deadline_ < leader_->polled_deadline) {
    Wake(leader_);
  }
}

void CurlMulti::Wake(Waiter* waiter) {
  if (waiter != nullptr && waiter != driver_ && waiter->polling) {
    waiter->poller->Signal();
  }
}

void CurlMulti::CancelRunning(const void* group, bool all) {
  std::vector<Waiter*> cancelled;
  for (Waiter* waiter : running_) {
    if (all || waiter->transfer.group() == group) cancelled.push_back(waiter);
  }
  for (Waiter* waiter : cancelled) {
    Finish(waiter, CurlTransfer::Outcome::kCancelled);
  }
}

template <typename Outcome>
void CurlMulti::Finish(Waiter* waiter, Outcome outcome) {
  // Takes the handle out of the multi handle, which may report sockets
  // for it; it is still listed as running meanwhile.
  waiter->transfer.Finish(outcome);
  waiter->done = true;
  running_.erase(std::find(running_.begin(), running_.end(), waiter));
  bool orphaned = false;
  for (Watch& watch : watches_) {
    if (watch.owner != waiter) continue;
    watch.owner = nullptr;
    orphaned = true;
  }
  bool lead_passed = leader_ == waiter;
  if (lead_passed) leader_ = running_.empty() ? nullptr : running_.front();
  // The (new) leader must watch the orphaned sockets or the timer.
  if (lead_passed || orphaned) Wake(leader_);
  Wake(waiter);
}

}  // namespace internal
}  // namespace rest
}  // namespace firebase
