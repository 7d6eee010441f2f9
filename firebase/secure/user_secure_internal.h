#ifndef FIREBASE_SECURE_USER_SECURE_INTERNAL_H_
#define FIREBASE_SECURE_USER_SECURE_INTERNAL_H_

#include <string>

namespace firebase {
namespace app {
namespace secure {

// A platform store of named records (one per key, the key being an app
// name). Failures are logged by the store and never reach the caller: a
// record that cannot be read loads as empty.
//
// Thread-safety: decided by each implementation; UserSecureManager calls
// its store from one thread at a time.
class UserSecureInternal {
 public:
  virtual ~UserSecureInternal() = default;

  // The record of `key`; empty when it is absent or unreadable.
  virtual std::string LoadUserData(const std::string& key) = 0;
  // Replaces the record of `key` with `data` (empty data removes it).
  virtual void SaveUserData(const std::string& key,
                            const std::string& data) = 0;
  virtual void DeleteUserData(const std::string& key) = 0;
  // Removes the records of every key of this store.
  virtual void DeleteAllData() = 0;
};

}  // namespace secure
}  // namespace app
}  // namespace firebase

#endif  // FIREBASE_SECURE_USER_SECURE_INTERNAL_H_
