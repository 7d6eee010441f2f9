#ifndef PLATFORM_ENGINE_RUN_LOOP_H_
#define PLATFORM_ENGINE_RUN_LOOP_H_

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

namespace flutter_engine {

// The main thread's message loop on systems without a window-system message
// queue (Windows has its own): tasks posted from any thread, file
// descriptors watched for input, and timers run on the thread that runs the
// loop until Quit. The engine delivers platform messages through it; the
// headless window system delivers window messages through it.
//
// Thread-safety: Post and Quit from any thread; everything else on the
// loop's thread.
class RunLoop {
 public:
  // The process's main loop, created on first use and never destroyed
  // (worker threads may still post to it while statics are torn down).
  static RunLoop* Main();

  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  // Queues `task`; tasks run in the order posted.
  void Post(std::function<void()> task);

  // Runs tasks and watches until Quit; returns Quit's code. A Quit that
  // came before Run ends the next Run at once.
  int Run();
  void Quit(int code);

  // Runs what is ready, waiting at most `timeout` for something to be;
  // for tests, which play the main thread themselves.
  void RunFor(std::chrono::milliseconds timeout);

  // Calls `on_readable` on the loop's thread whenever `fd` has input (or
  // was closed by its peer). One watch per descriptor; Unwatch before
  // closing it.
  void Watch(int fd, std::function<void()> on_readable);
  void Unwatch(int fd);

  // Calls `task` once on the loop's thread when `delay` has passed; the
  // loop sleeps until then. Returns an id for CancelTimer (never 0). Like
  // Watch, loop's thread only. A loop without timers never wakes by
  // itself.
  int AddTimer(std::chrono::milliseconds delay, std::function<void()> task);
  // Forgets a timer that has not run yet; nothing for one that has.
  void CancelTimer(int id);

 private:
  RunLoop();
  ~RunLoop() = delete;

  // Waits up to `timeout_ms` (-1: no limit) and runs what became ready.
  void RunOnce(int timeout_ms);

  int wake_read_ = -1;
  int wake_write_ = -1;

  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  bool quit_ = false;
  int quit_code_ = 0;

  std::map<int, std::function<void()>> watches_;  // loop's thread only

  struct Timer {
    std::chrono::steady_clock::time_point due;
    std::function<void()> task;
  };
  std::map<int, Timer> timers_;  // by id; loop's thread only
  int next_timer_id_ = 1;
};

}  // namespace flutter_engine

#endif  // PLATFORM_ENGINE_RUN_LOOP_H_
