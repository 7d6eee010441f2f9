/*
 * Gives each calling thread its own ThreadPoller, made on that thread's first call and reused
 * after it.
 */
#include "firebase/rest/socket_poll.h"

#include <memory>

#include "firebase/base/no_destructor.h"
#include "firebase/base/thread_owned.h"

namespace firebase {
namespace rest {
namespace internal {

ThreadPoller* ThreadPoller::ForThisThread() {
  static NoDestructor<ThreadOwned<ThreadPoller>> pollers;
  if (ThreadPoller* poller = pollers->get()) return poller;
  std::unique_ptr<ThreadPoller> made(new ThreadPoller());
  // When Open fails, the new poller is thrown away and nothing is stored, so a later call on the
  // same thread tries again.
  if (!made->Open()) return nullptr;
  return pollers->reset(std::move(made));
}

}  // namespace internal
}  // namespace rest
}  // namespace firebase
