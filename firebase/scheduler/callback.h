#ifndef FIREBASE_SCHEDULER_CALLBACK_H_
#define FIREBASE_SCHEDULER_CALLBACK_H_

#include <functional>
#include <memory>
#include <tuple>
#include <utility>

#include "firebase/base/semaphore.h"

namespace firebase {
namespace callback {

// A unit of work handed to a Scheduler (or run directly). Whoever holds the
// pointer owns the object; Scheduler::Schedule takes ownership.
//
// Thread-safety: a callback is run by one thread at a time; subclasses need
// no locking of their own.
class Callback {
 public:
  virtual ~Callback() = default;
  virtual void Run() = 0;
};

// Calls a plain function with copies of the arguments given at
// construction:
//   new CallbackVariadic<OpData*>(&SignInJob, data)
// A null function pointer makes Run() do nothing.
template <typename... Args>
class CallbackVariadic : public Callback {
 public:
  typedef void (*Function)(Args...);

  explicit CallbackVariadic(Function function, Args... args)
      : function_(function), args_(std::move(args)...) {}

  void Run() override {
    if (function_ != nullptr) std::apply(function_, args_);
  }

 private:
  Function function_;
  std::tuple<Args...> args_;
};

// Runs a std::function<void()>. Running one built from an empty function
// is a programming error: std::function throws std::bad_function_call.
class CallbackStdFunction : public Callback {
 public:
  explicit CallbackStdFunction(std::function<void()> function)
      : function_(std::move(function)) {}

  void Run() override { function_(); }

 private:
  std::function<void()> function_;
};

// Wraps another callback (owned) and posts `semaphore` when destroyed, so a
// caller can wait until the job has either run or been dropped unrun (for
// example by a scheduler shutting down).
class BlockingCallback : public Callback {
 public:
  BlockingCallback(Callback* callback, std::shared_ptr<Semaphore> semaphore)
      : callback_(callback), semaphore_(std::move(semaphore)) {}
  ~BlockingCallback() override;

  BlockingCallback(const BlockingCallback&) = delete;
  BlockingCallback& operator=(const BlockingCallback&) = delete;

  void Run() override;

 private:
  Callback* callback_;
  std::shared_ptr<Semaphore> semaphore_;
};

}  // namespace callback
}  // namespace firebase

#endif  // FIREBASE_SCHEDULER_CALLBACK_H_
