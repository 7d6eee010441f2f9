/*
 * On Linux, an eventfd is the wake-up. Poll builds one poll() call from the wake-up and the
 * entries, turning libcurl's watch bits into poll events and the results back into CURL_CSELECT
 * bits. Signal adds 1 to the eventfd counter, and Poll reads the counter back to zero.
 */
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "firebase/rest/socket_poll.h"

namespace firebase {
namespace rest {
namespace internal {

bool ThreadPoller::Open() {
  // Non-blocking, so reading the counter in Poll never blocks; CLOEXEC keeps the descriptor out of
  // programs started with exec.
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  return wake_ >= 0;
}

ThreadPoller::~ThreadPoller() {
  if (wake_ >= 0) close(wake_);
}

bool ThreadPoller::Poll(int timeout_ms) {
  // The wake-up first, then the entries.
  std::vector<pollfd> fds;
  fds.reserve(entries_.size() + 1);
  fds.push_back(pollfd{wake_, POLLIN, 0});
  for (const PollEntry& entry : entries_) {
    short events = 0;
    if (entry.watch & CURL_POLL_IN) events |= POLLIN;
    if (entry.watch & CURL_POLL_OUT) events |= POLLOUT;
    fds.push_back(pollfd{entry.socket, events, 0});
  }
  int count = poll(fds.data(), fds.size(), timeout_ms);
  for (size_t i = 0; i < entries_.size(); ++i) {
    // The wake-up sits at index 0, so entry i sits at i + 1. On a timeout or an error, every ready
    // value is reset to 0.
    short got = count > 0 ? fds[i + 1].revents : 0;
    int ready = 0;
    // A hang-up reads as the end of the stream.
    if (got & (POLLIN | POLLHUP)) ready |= CURL_CSELECT_IN;
    if (got & POLLOUT) ready |= CURL_CSELECT_OUT;
    if (got & (POLLERR | POLLNVAL)) ready |= CURL_CSELECT_ERR;
    entries_[i].ready = ready;
  }
  if (count <= 0 || (fds[0].revents & POLLIN) == 0) return false;
  uint64_t value;
  // One read returns the summed counter and resets it, so several Signals are used up by one wake.
  // The read is retried when a signal interrupts it.
  while (read(wake_, &value, sizeof(value)) < 0 && errno == EINTR) {
  }
  return true;
}

void ThreadPoller::Signal() {
  uint64_t one = 1;
  while (write(wake_, &one, sizeof(one)) < 0 && errno == EINTR) {
  }
}

}  // namespace internal
}  // namespace rest
}  // namespace firebase
