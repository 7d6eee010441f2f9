/*
 * Waits on a future through the API and handle that one snapshot returns.
 */
#include "firebase/futures/future_wait.h"

namespace firebase {

bool WaitForCompletion(const Future<void>& future, int64_t timeout_ms) {
  auto [api, handle] = future.Snapshot();
  // No API means an invalid future, which counts as done.
  return api == nullptr || api->WaitForCompletion(handle, timeout_ms);
}

}  // namespace firebase
