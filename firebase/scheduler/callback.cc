#include "firebase/scheduler/callback.h"

namespace firebase {
namespace callback {

BlockingCallback::~BlockingCallback() {
  delete callback_;
  // Posted last: the waiter may free what the wrapped callback referred to.
  if (semaphore_) semaphore_->Post();
}

void BlockingCallback::Run() {
  if (callback_ != nullptr) callback_->Run();
}

}  // namespace callback
}  // namespace firebase
