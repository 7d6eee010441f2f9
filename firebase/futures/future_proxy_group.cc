/*
 * Tracks the client futures of one subject as handles holding only an id, so the list holds no
 * references. Removal overwrites an entry with kInvalidFutureHandle, and addition refills the
 * first such vacancy. clients() copies out the occupied entries, and every step runs under the
 * group's mutex.
 */
#include "firebase/futures/future_proxy_group.h"

#include <algorithm>

namespace firebase {

FutureProxyGroup::FutureProxyGroup(FutureApiInterface* api,
                                   const FutureHandle& subject)
    : api_(api), subject_(subject.id()), mutex_(Mutex::kModeRecursive) {}

void FutureProxyGroup::AddClient(const FutureHandle& client) {
  MutexLock lock(mutex_);
  // Reuse a vacated entry so that a long-pending subject does not grow the
  // list without bound.
  auto vacant =
      std::find(clients_.begin(), clients_.end(), kInvalidFutureHandle);
  if (vacant != clients_.end()) {
    *vacant = FutureHandle(client.id());
  } else {
    clients_.push_back(FutureHandle(client.id()));
  }
}

void FutureProxyGroup::RemoveClient(const FutureHandle& client) {
  MutexLock lock(mutex_);
  // Equality compares ids only, so a handle with or without an API finds the entry; only the first
  // match is vacated.
  auto found = std::find(clients_.begin(), clients_.end(), client);
  if (found != clients_.end()) *found = kInvalidFutureHandle;
}

std::vector<FutureHandle> FutureProxyGroup::clients() const {
  MutexLock lock(mutex_);
  // Returned by value, so callers can walk the list after the lock is released.
  std::vector<FutureHandle> result;
  for (const FutureHandle& client : clients_) {
    if (client != kInvalidFutureHandle) result.push_back(client);
  }
  return result;
}

}  // namespace firebase
