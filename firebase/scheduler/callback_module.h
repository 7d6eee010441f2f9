#ifndef FIREBASE_SCHEDULER_CALLBACK_MODULE_H_
#define FIREBASE_SCHEDULER_CALLBACK_MODULE_H_

#include <functional>

namespace firebase {
namespace callback {

// The process-wide callback module: a reference count raised by every app
// creation and lowered by every app deletion, and, while the count is above
// zero, a queue of callbacks waiting to be dispatched.
//
// Thread-safety: every function takes the module's mutex.

// Raises the count; creates the queue when the count was 0.
void Initialize();

// Lowers the count. With `flush`, queued callbacks are discarded first, and
// each discarded one lowers the count too. The queue goes when the count
// reaches 0.
void Terminate(bool flush);

// Queues a callback; false (and nothing queued) while the module is not
// initialised.
bool AddCallback(std::function<void()> callback);

// Runs and removes every queued callback, on the calling thread.
void DispatchCallbacks();

// The current reference count and number of queued callbacks.
int ReferenceCount();
int PendingCallbackCount();

}  // namespace callback
}  // namespace firebase

#endif  // FIREBASE_SCHEDULER_CALLBACK_MODULE_H_
