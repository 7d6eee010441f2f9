#ifndef FIREBASE_REST_CURL_MULTI_H_
#define FIREBASE_REST_CURL_MULTI_H_

#include <curl/curl.h>

#include <chrono>
#include <optional>
#include <vector>

#include "firebase/base/cond_var.h"
#include "firebase/base/mutex.h"
#include "firebase/base/thread_annotations.h"
#include "firebase/rest/curl_transfer.h"
#include "firebase/rest/socket_poll.h"

namespace firebase {
namespace rest {
namespace internal {

// The one multi handle that performs every transfer of the process, driven
// by the callers that wait for their transfers rather than by a thread of
// its own: a thread switch each way costs a lone exchange about as much as
// the exchange itself. libcurl reports the sockets it watches and its timer
// (the socket interface), so nobody sleeps inside libcurl: a caller starts
// its own transfer, sleeps in its own poll on its transfer's sockets, and
// performs what they become ready for. Only a transfer that another caller
// happened to finish, a change to a sleeper's sockets, or a timer due
// earlier than the leader expects wakes another thread. Concurrent
// transfers thus share one connection pool, and a request made while
// another is in flight goes out and comes back on its own thread.
//
// One waiting caller, the leader, also watches the sockets no running
// transfer owns and libcurl's timer (timeouts and libcurl's own delays);
// when its transfer ends the lead passes to another waiter. Destruction
// cancels what is running (status 204, both sides failed) and waits until
// every caller has left Wait.
//
// Thread-safety: Add, Wait and CancelGroup may be called from any thread
// until destruction begins. mutex_ guards every field and is held for every
// call into the multi handle (libcurl's callbacks run under it); nobody
// sleeps while holding it.
class CurlMulti {
 public:
  CurlMulti();
  ~CurlMulti();

  CurlMulti(const CurlMulti&) = delete;
  CurlMulti& operator=(const CurlMulti&) = delete;

  // False when libcurl could not create the multi handle; nothing runs.
  bool ok() const { return multi_ != nullptr; }

  // A caller between Add and the end of its Wait, on its stack, with its
  // transfer record. Its fields are the multi's, under its mutex_.
  struct Waiter {
    // `group` (may be null) only names the transfer's group for
    // CancelGroup.
    Waiter(CURL* easy, Request* request, Response* response, const void* group);

    CurlTransfer transfer;
    ThreadPoller* poller = nullptr;  // The waiting thread's.
    bool done = false;               // Its transfer has ended.
    bool polling = false;            // Asleep in its poller, mutex_ let go.
    // The timer deadline the leader's poll waits for.
    std::chrono::steady_clock::time_point polled_deadline;
  };

  // Starts the waiter's transfer (or fails it as cancelled); the waiter
  // must then Wait on the same thread. The multi handle stays until every
  // waiter has left Wait.
  void Add(Waiter* waiter) EXCLUDES(mutex_);
  // Returns once the waiter's transfer has ended, both sides marked.
  void Wait(Waiter* waiter) EXCLUDES(mutex_);
  // Ends the running transfers of `group` as cancelled.
  void CancelGroup(const void* group) EXCLUDES(mutex_);

 private:
  using Clock = std::chrono::steady_clock;

  // A socket libcurl asked to watch, and the transfer that uses it (null
  // once that transfer has ended; the leader then watches it).
  struct Watch {
    curl_socket_t socket;
    int what;  // CURL_POLL_IN and/or CURL_POLL_OUT.
    Waiter* owner;
  };

  static int OnSocket(CURL* easy, curl_socket_t socket, int what, void* self,
                      void* socket_data);
  static int OnTimer(CURLM* multi, long timeout_ms, void* self);
  void UpdateWatch(CURL* easy, curl_socket_t socket, int what) REQUIRES(mutex_);

  // Hands libcurl what `self`'s last poll saw and the timer if due, with
  // `self` as the driver.
  void Drive(Waiter* self) REQUIRES(mutex_);
  // One socket action (or the timer's, CURL_SOCKET_TIMEOUT), then finishes
  // the transfers it ended.
  void Act(curl_socket_t socket, int ready) REQUIRES(mutex_);
  // Fills `self`'s poller with the sockets it watches; returns the poll's
  // timeout in ms.
  int PreparePoll(Waiter* self) REQUIRES(mutex_);
  // The waiter whose transfer uses `easy`, if it still runs.
  Waiter* RunningWith(CURL* easy) REQUIRES(mutex_);
  // Wakes `waiter` if it sleeps and is not the driver.
  void Wake(Waiter* waiter) REQUIRES(mutex_);
  // Wakes the leader if the timer is now due before its poll ends.
  void WakeLeaderForTimer() REQUIRES(mutex_);
  void CancelRunning(const void* group, bool all) REQUIRES(mutex_);
  // Marks the transfer's sides (as CurlTransfer::Finish), then releases its
  // caller and hands on what it watched and led.
  template <typename Outcome>
  void Finish(Waiter* waiter, Outcome outcome) REQUIRES(mutex_);

  CURLM* multi_;
  Mutex mutex_{Mutex::kModeNonRecursive};
  std::vector<Watch> watches_ GUARDED_BY(mutex_);
  // When libcurl's timer is due; none when it has no timer.
  std::optional<Clock::time_point> deadline_ GUARDED_BY(mutex_);
  std::vector<Waiter*> running_ GUARDED_BY(mutex_);  // Not yet ended.
  Waiter* leader_ GUARDED_BY(mutex_) = nullptr;
  // The waiter calling into libcurl, whose own changes need no wake-up;
  // null for Add, CancelGroup and destruction.
  Waiter* driver_ GUARDED_BY(mutex_) = nullptr;
  int callers_ GUARDED_BY(mutex_) = 0;  // Between Add and Wait's end.
  bool shutting_down_ GUARDED_BY(mutex_) = false;
  CondVar idle_;  // Destruction waits for no callers.
};

}  // namespace internal
}  // namespace rest
}  // namespace firebase

#endif  // FIREBASE_REST_CURL_MULTI_H_
