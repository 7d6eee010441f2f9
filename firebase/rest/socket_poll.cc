#include "firebase/rest/socket_poll.h"

#include <memory>

namespace firebase {
namespace rest {
namespace internal {

ThreadPoller* ThreadPoller::ForThisThread() {
  thread_local std::unique_ptr<ThreadPoller> poller;
  if (poller == nullptr) {
    std::unique_ptr<ThreadPoller> made(new ThreadPoller());
    if (!made->Open()) return nullptr;
    poller = std::move(made);
  }
  return poller.get();
}

}  // namespace internal
}  // namespace rest
}  // namespace firebase
