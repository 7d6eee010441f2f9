#ifndef TESTING_COUNTING_LISTENERS_H_
#define TESTING_COUNTING_LISTENERS_H_

#include <atomic>
#include <functional>

#include "firebase/auth/auth.h"

namespace firebase {
namespace test {

// Listeners that count their calls and may run a test's action inside
// the notification. Thread-safety: the counts are atomic; set the action
// before registering.
class CountingStateListener : public auth::AuthStateListener {
 public:
  void OnAuthStateChanged(auth::Auth* auth) override {
    ++calls;
    if (on_call) on_call(auth);
  }
  std::atomic<int> calls{0};
  std::function<void(auth::Auth*)> on_call;
};

class CountingTokenListener : public auth::IdTokenListener {
 public:
  void OnIdTokenChanged(auth::Auth* auth) override {
    ++calls;
    if (on_call) on_call(auth);
  }
  std::atomic<int> calls{0};
  std::function<void(auth::Auth*)> on_call;
};

}  // namespace test
}  // namespace firebase

#endif  // TESTING_COUNTING_LISTENERS_H_
