/*
 * Runs every transfer on one background thread over one multi handle. Add, CancelGroup and
 * destruction push actions onto a mutex-guarded queue and wake the thread with curl_multi_wakeup.
 * Run takes the whole queue, applies its actions in order, performs, finishes the transfers
 * libcurl reports done, then sleeps in curl_multi_poll for up to a minute. transfers_, keyed by
 * response, owns the running transfers and is touched only by the thread.
 */
#include "firebase/rest/curl_thread.h"

#include <vector>

#include "firebase/base/log.h"

namespace firebase {
namespace rest {
namespace internal {

namespace {

// Upper bound of one wait; libcurl's own timers and wake-ups cut it short.
constexpr int kMaxWaitMs = 60000;

}  // namespace

// On failure no thread starts, and the destructor returns early because there is nothing to join.
CurlThread::CurlThread() : multi_(curl_multi_init()) {
  if (multi_ == nullptr) {
    LogError("curl_multi != nullptr");
    LogAssert("curl multi handle failed to initialize");
    return;
  }
  thread_ = std::thread(&CurlThread::Run, this);
}

CurlThread::~CurlThread() {
  // The shutdown jumps the queue: transfers queued behind it are cancelled
  // rather than started.
  if (multi_ == nullptr) return;
  Push(Action{Action::kShutdown, nullptr, nullptr, nullptr, nullptr, nullptr},
       /*first=*/true);
  // Join before cleanup, since Run uses multi_ until it breaks.
  thread_.join();
  curl_multi_cleanup(multi_);
}

void CurlThread::Add(std::shared_ptr<TransferCounter> counter, CURL* easy,
                     Request* request, Response* response, const void* group) {
  Push(Action{Action::kAdd, std::move(counter), easy, request, response, group},
       /*first=*/false);
}

void CurlThread::CancelGroup(const void* group) {
  Push(Action{Action::kCancelGroup, nullptr, nullptr, nullptr, nullptr, group},
       /*first=*/false);
}

void CurlThread::Push(const Action& action, bool first) {
  {
    MutexLock lock(mutex_);
    if (first) {
      queue_.push_front(action);
    } else {
      queue_.push_back(action);
    }
  }
  // Outside the lock: this cuts short the thread's curl_multi_poll, so the action need not wait
  // out kMaxWaitMs.
  curl_multi_wakeup(multi_);
}

void CurlThread::Run() {
  bool shutting_down = false;
  for (;;) {
    std::deque<Action> actions;
    {
      MutexLock lock(mutex_);
      // Swapping empties the queue in one step, so the actions run without mutex_ held while
      // callers keep pushing.
      actions.swap(queue_);
      // Ends only on a later pass: the pass that meets the shutdown cancels adds queued behind it,
      // and the next empty swap stops the loop.
      if (shutting_down && actions.empty()) break;
    }
    for (const Action& action : actions) {
      if (action.kind == Action::kShutdown) {
        shutting_down = true;
        CancelAll();
      } else if (action.kind == Action::kCancelGroup) {
        CancelRunning(action.group);
      } else {
        StartTransfer(action, shutting_down);
      }
    }
    if (shutting_down) continue;  // Until the queue stays empty.
    int running = 0;
    curl_multi_perform(multi_, &running);
    FinishDone();
    curl_multi_poll(multi_, nullptr, 0, kMaxWaitMs, nullptr);
  }
}

void CurlThread::StartTransfer(const Action& action, bool shutting_down) {
  auto transfer = std::make_unique<CurlTransfer>(
      multi_, action.easy, action.request, action.response, action.counter);
  transfer->set_group(action.group);
  // Once shutdown has been seen, Start is skipped; a skipped or failed start both finish as
  // cancelled (204).
  if (!shutting_down && transfer->Start()) {
    transfers_[action.response] = std::move(transfer);
  } else {
    transfer->Finish(CurlTransfer::Outcome::kCancelled);
  }
}

void CurlThread::CancelAll() {
  std::map<Response*, std::unique_ptr<CurlTransfer>> cancelled;
  // The map is emptied before any Finish runs.
  cancelled.swap(transfers_);
  for (auto& entry : cancelled) {
    entry.second->Finish(CurlTransfer::Outcome::kCancelled);
  }
}

void CurlThread::CancelRunning(const void* group) {
  std::vector<std::unique_ptr<CurlTransfer>> cancelled;
  for (auto it = transfers_.begin(); it != transfers_.end();) {
    if (it->second->group() == group) {
      cancelled.push_back(std::move(it->second));
      // Matches are collected and finished after the loop, so Finish never runs mid-iteration.
      it = transfers_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& transfer : cancelled) {
    transfer->Finish(CurlTransfer::Outcome::kCancelled);
  }
}

void CurlThread::FinishDone() {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    // The message is gone once its handle leaves the multi handle.
    CURLcode result = message->data.result;
    char* record = nullptr;
    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &record);
    auto* transfer = reinterpret_cast<CurlTransfer*>(record);
    if (transfer == nullptr) continue;
    auto entry = transfers_.find(transfer->response());
    // Not found means already cancelled, so it is skipped.
    if (entry == transfers_.end()) continue;
    // Leaving the map before Finish, the record is destroyed at the end of this iteration.
    std::unique_ptr<CurlTransfer> owned = std::move(entry->second);
    transfers_.erase(entry);
    owned->Finish(result);
  }
}

}  // namespace internal
}  // namespace rest
}  // namespace firebase
