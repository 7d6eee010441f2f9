#ifndef FIREBASE_FUTURES_FUTURE_PROXY_GROUP_H_
#define FIREBASE_FUTURES_FUTURE_PROXY_GROUP_H_

#include <vector>

#include "firebase/base/mutex.h"
#include "firebase/futures/future.h"

namespace firebase {

// The proxies of one pending future (the subject): futures handed out in
// its place that complete together with it and read its result. Handles
// are stored without an API, so the group itself holds no reference; each
// client holds one reference on the subject, dropped when the client goes.
//
// Thread-safety: the client list is guarded by the group's recursive mutex.
class FutureProxyGroup {
 public:
  FutureProxyGroup(FutureApiInterface* api, const FutureHandle& subject);

  FutureProxyGroup(const FutureProxyGroup&) = delete;
  FutureProxyGroup& operator=(const FutureProxyGroup&) = delete;

  void AddClient(const FutureHandle& client);
  // The client's entry becomes kInvalidFutureHandle.
  void RemoveClient(const FutureHandle& client);
  // The clients that are still there.
  std::vector<FutureHandle> clients() const;

  FutureApiInterface* api() const { return api_; }
  const FutureHandle& subject() const { return subject_; }

 private:
  std::vector<FutureHandle> clients_;
  FutureApiInterface* api_;
  FutureHandle subject_;
  mutable Mutex mutex_;
};

}  // namespace firebase

#endif  // FIREBASE_FUTURES_FUTURE_PROXY_GROUP_H_
