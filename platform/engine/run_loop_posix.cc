#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/engine/run_loop.h"

namespace flutter_engine {

RunLoop* RunLoop::Main() {
  static RunLoop* loop = new RunLoop();
  return loop;
}

RunLoop::RunLoop() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    wake_read_ = fds[0];
    wake_write_ = fds[1];
  }
}

void RunLoop::Post(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  char byte = 0;
  // A full pipe already holds a wake-up; nothing is lost.
  [[maybe_unused]] ssize_t ignored = write(wake_write_, &byte, 1);
}

void RunLoop::Quit(int code) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
    quit_code_ = code;
  }
  char byte = 0;
  [[maybe_unused]] ssize_t ignored = write(wake_write_, &byte, 1);
}

int RunLoop::Run() {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (quit_) {
        quit_ = false;
        return quit_code_;
      }
    }
    RunOnce(-1);
  }
}

void RunLoop::RunFor(std::chrono::milliseconds timeout) {
  RunOnce(static_cast<int>(timeout.count()));
}

void RunLoop::Watch(int fd, std::function<void()> on_readable) {
  watches_[fd] = std::move(on_readable);
}

void RunLoop::Unwatch(int fd) { watches_.erase(fd); }

int RunLoop::AddTimer(std::chrono::milliseconds delay,
                      std::function<void()> task) {
  int id = next_timer_id_++;
  if (next_timer_id_ <= 0) next_timer_id_ = 1;
  timers_[id] =
      Timer{std::chrono::steady_clock::now() + delay, std::move(task)};
  return id;
}

void RunLoop::CancelTimer(int id) { timers_.erase(id); }

void RunLoop::RunOnce(int timeout_ms) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!tasks_.empty() || quit_) timeout_ms = 0;
  }
  // Sleep no longer than the next timer (rounded up, so that it is due on
  // waking).
  auto now = std::chrono::steady_clock::now();
  for (const auto& [id, timer] : timers_) {
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(timer.due - now);
    int wait_ms = static_cast<int>(std::max<int64_t>(0, wait.count()));
    if (timeout_ms < 0 || wait_ms < timeout_ms) timeout_ms = wait_ms;
  }
  std::vector<pollfd> fds;
  fds.push_back({wake_read_, POLLIN, 0});
  for (const auto& [fd, callback] : watches_) fds.push_back({fd, POLLIN, 0});
  int ready = poll(fds.data(), fds.size(), timeout_ms);
  if (ready < 0 && errno != EINTR) return;
  if (ready > 0 && (fds[0].revents & POLLIN)) {
    char buffer[64];
    while (read(wake_read_, buffer, sizeof(buffer)) > 0) {
    }
  }
  // Watches first, then the tasks queued so far; tasks posted while these
  // run wait for the next round, so a task that posts itself cannot starve
  // the descriptors.
  for (size_t i = 1; ready > 0 && i < fds.size(); ++i) {
    if (fds[i].revents == 0) continue;
    auto it = watches_.find(fds[i].fd);
    if (it == watches_.end()) continue;  // unwatched by an earlier callback
    std::function<void()> callback = it->second;
    callback();
  }
  // Timers due now; one may cancel or add others while it runs.
  now = std::chrono::steady_clock::now();
  std::vector<int> due;
  for (const auto& [id, timer] : timers_) {
    if (timer.due <= now) due.push_back(id);
  }
  for (int id : due) {
    auto it = timers_.find(id);
    if (it == timers_.end()) continue;
    std::function<void()> task = std::move(it->second.task);
    timers_.erase(it);
    task();
  }
  std::deque<std::function<void()>> tasks;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks.swap(tasks_);
  }
  for (auto& task : tasks) task();
}

}  // namespace flutter_engine
