#ifndef HOST_CLOSE_SIGNALS_H_
#define HOST_CLOSE_SIGNALS_H_

#include <functional>

// SIGINT and SIGTERM turned into a call on the main run loop (POSIX), so
// that they close the window as its close box would. The handler only
// writes a byte to a pipe the loop watches, and leaves errno as the
// interrupted code had it. Installed before the window exists, a signal
// during start-up is not lost: it is handled once the loop runs.
//
// Thread-safety: one per process, created and destroyed on the main
// thread (the one running the main run loop).
class CloseSignals {
 public:
  // Installs the handlers; `on_signal` runs on the loop's thread after
  // one or more of the signals arrived.
  explicit CloseSignals(std::function<void()> on_signal);
  // Puts the previous handlers back.
  ~CloseSignals();

  CloseSignals(const CloseSignals&) = delete;
  CloseSignals& operator=(const CloseSignals&) = delete;
};

#endif  // HOST_CLOSE_SIGNALS_H_
