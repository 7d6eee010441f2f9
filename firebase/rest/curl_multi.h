#ifndef FIREBASE_REST_CURL_MULTI_H_
#define FIREBASE_REST_CURL_MULTI_H_

#include <curl/curl.h>

#include <memory>
#include <semaphore>
#include <vector>

#include "firebase/base/cond_var.h"
#include "firebase/base/mutex.h"
#include "firebase/base/thread_annotations.h"
#include "firebase/rest/curl_transfer.h"

namespace firebase {
namespace rest {
namespace internal {

// The one multi handle that performs every transfer of the process, driven
// by the callers that wait for their transfers rather than by a thread of
// its own: a thread switch each way costs a lone exchange about as much as
// the exchange itself. One waiting caller at a time leads: it starts what
// is queued, performs the multi handle and sleeps in curl_multi_poll; the
// others sleep until the leader has finished their transfer, or until the
// leader's own transfer is done and it hands the lead to one of them.
// Concurrent transfers thus still share one multiplexed connection pool.
// Destruction cancels what is queued or running (status 204, both sides
// failed) and waits until every caller has left Wait.
//
// Thread-safety: Add, Wait and CancelGroup may be called from any thread
// until destruction begins. mutex_ guards the fields marked so, and each
// Waiter's done flag (written only by the leader, which may read its own
// without the lock). The leader (the thread that set leading_) alone uses
// taken_, running_, cancel_new_, the running transfer records and the
// multi handle, except for curl_multi_wakeup, which anybody may call.
class CurlMulti {
 public:
  CurlMulti();
  ~CurlMulti();

  CurlMulti(const CurlMulti&) = delete;
  CurlMulti& operator=(const CurlMulti&) = delete;

  // False when libcurl could not create the multi handle; nothing runs.
  bool ok() const { return multi_ != nullptr; }

  // A caller between Add and the end of its Wait, on its stack, with its
  // transfer record.
  struct Waiter {
    // `group` (may be null) only names the transfer's group for
    // CancelGroup.
    Waiter(CURL* easy, Request* request, Response* response, const void* group);

    CurlTransfer transfer;  // The leader's while it runs.
    // Released when the transfer has ended or the lead passes to this
    // waiter, after the multi's mutex_ is let go (a waiter woken under it
    // would only block on it again). Shared with whoever releases it, who
    // may still be doing so when the waiter has seen the change and left.
    std::shared_ptr<std::counting_semaphore<>> wake;
    bool done = false;  // Its transfer has ended; under the multi's mutex_.
  };

  // Queues the waiter's transfer; the waiter must then Wait. The multi
  // handle stays until every waiter has left Wait.
  void Add(Waiter* waiter) EXCLUDES(mutex_);
  // Returns once the waiter's transfer has ended, both sides marked,
  // leading the multi handle meanwhile whenever nobody else does.
  void Wait(Waiter* waiter) EXCLUDES(mutex_);
  // Ends the running transfers of `group` as cancelled.
  void CancelGroup(const void* group) EXCLUDES(mutex_);

 private:
  struct Action {
    enum Kind { kAdd, kCancelGroup, kShutdown };
    Kind kind;
    Waiter* waiter;     // kAdd.
    const void* group;  // kCancelGroup.
  };

  // Drives the multi handle until `self`'s transfer has ended.
  void Lead(Waiter* self) EXCLUDES(mutex_);
  // Starts the queued transfers and applies the other actions.
  void TakeActions() EXCLUDES(mutex_);
  // Starts the transfer of an add action, or fails it as cancelled.
  void StartTransfer(Waiter* waiter);
  // Cancels every running transfer, or those of one group.
  void CancelRunning(const void* group, bool all);
  // Finishes the transfers libcurl reports done.
  void FinishDone();
  // Marks the transfer's sides (as CurlTransfer::Finish), then releases
  // its caller, who may destroy the waiter at once.
  template <typename Outcome>
  void Finish(Waiter* waiter, Outcome outcome) EXCLUDES(mutex_);

  CURLM* multi_;
  Mutex mutex_{Mutex::kModeNonRecursive};
  std::vector<Action> queue_ GUARDED_BY(mutex_);
  // Waiters whose transfers have not ended, who may lead.
  std::vector<Waiter*> waiters_ GUARDED_BY(mutex_);
  int callers_ GUARDED_BY(mutex_) = 0;  // Between Add and Wait's end.
  bool leading_ GUARDED_BY(mutex_) = false;
  bool shutting_down_ GUARDED_BY(mutex_) = false;
  CondVar idle_;  // Destruction waits for no callers.
  // The leader's: the actions it took from queue_ (kept for their
  // capacity), the running transfers, and whether a shutdown action was
  // taken (every transfer after it fails as cancelled).
  std::vector<Action> taken_;
  std::vector<Waiter*> running_;
  bool cancel_new_ = false;
};

}  // namespace internal
}  // namespace rest
}  // namespace firebase

#endif  // FIREBASE_REST_CURL_MULTI_H_
