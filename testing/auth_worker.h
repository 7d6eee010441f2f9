#ifndef TESTING_AUTH_WORKER_H_
#define TESTING_AUTH_WORKER_H_

#include "firebase/auth/auth.h"
#include "firebase/auth/auth_data.h"
#include "firebase/base/semaphore.h"

namespace firebase {
namespace test {

// Returns once every job queued on the Auth's worker so far has run (the
// worker runs jobs in order): after it, the first notification after
// loading, for one, is over. It waits for the stored user to load first,
// since the load's completion is what queues that notification.
inline void DrainAuthWorker(auth::Auth* auth) {
  auth->current_user();
  Semaphore done;
  auth->auth_data()->auth_impl->scheduler.Schedule([&done] { done.Post(); });
  done.Wait();
}

}  // namespace test
}  // namespace firebase

#endif  // TESTING_AUTH_WORKER_H_
