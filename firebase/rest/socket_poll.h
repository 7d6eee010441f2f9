#ifndef FIREBASE_REST_SOCKET_POLL_H_
#define FIREBASE_REST_SOCKET_POLL_H_

#include <curl/curl.h>

#include <vector>

namespace firebase {
namespace rest {
namespace internal {

// One socket to watch: what to watch for (libcurl's CURL_POLL_* bits) and,
// after the poll, what it is ready for (CURL_CSELECT_* bits, 0 for none).
struct PollEntry {
  curl_socket_t socket;
  int watch;
  int ready = 0;
};

// A thread's own wake-up: a socket (or descriptor) that becomes readable
// when another thread signals it, polled beside the thread's sockets so
// that a thread asleep in the poll can be woken.
//
// Thread-safety: ForThisThread, Poll and the entries belong to the thread;
// Signal may be called from any thread while the thread is known to be
// alive (the caller must keep it from exiting, e.g. under a lock it needs).
class ThreadPoller {
 public:
  // The calling thread's poller, made on first use; null when the system
  // refused the wake-up (no descriptors left).
  static ThreadPoller* ForThisThread();

  ThreadPoller(const ThreadPoller&) = delete;
  ThreadPoller& operator=(const ThreadPoller&) = delete;

  // The sockets to watch at the next Poll, kept between polls for their
  // capacity.
  std::vector<PollEntry>& entries() { return entries_; }

  // Waits until an entry is ready, Signal is called, or `timeout_ms`
  // passes (-1: no limit), and sets each entry's `ready`. Returns whether
  // a signal arrived (and consumes it).
  bool Poll(int timeout_ms);

  // Wakes the thread's Poll, or its next one.
  void Signal();

  ~ThreadPoller();

 private:
  ThreadPoller() = default;
  // Makes the wake-up (per system); false when the system refused it.
  bool Open();

  std::vector<PollEntry> entries_;
  // Readable once signalled: an eventfd, or on Windows a loopback UDP
  // socket connected to itself.
  curl_socket_t wake_ = CURL_SOCKET_BAD;
};

}  // namespace internal
}  // namespace rest
}  // namespace firebase

#endif  // FIREBASE_REST_SOCKET_POLL_H_
