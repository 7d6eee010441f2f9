#ifndef PLATFORM_ENGINE_RUN_LOOP_H_
#define PLATFORM_ENGINE_RUN_LOOP_H_

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

namespace flutter_engine {

// The main thread's message loop on systems without a window-system message
// queue (Windows has its own): tasks posted from any thread, and file
// descriptors watched for input, run on the thread that runs the loop until
// Quit. The engine delivers platform messages through it; the headless
// window system delivers window messages through it.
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
};

}  // namespace flutter_engine

#endif  // PLATFORM_ENGINE_RUN_LOOP_H_
