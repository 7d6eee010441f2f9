/*
 * Turns SIGINT and SIGTERM into a callback on the main run loop: the handler writes one byte to a
 * pipe whose read end the loop watches, and the file-scope pipe and saved handlers tie the
 * constructor, handler and destructor together.
 */
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "host/close_signals.h"
#include "platform/engine/run_loop.h"

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM};

int g_pipe[2] = {-1, -1};
struct sigaction g_previous[2];

void OnSignal(int signal_number) {
  // A full pipe already holds a wake-up; the failed write must not change
  // errno under the code the signal interrupted.
  int saved_errno = errno;
  char byte = static_cast<char>(signal_number);
  [[maybe_unused]] ssize_t ignored = write(g_pipe[1], &byte, 1);
  errno = saved_errno;
}

}  // namespace

CloseSignals::CloseSignals(std::function<void()> on_signal) {
  // Non-blocking, so a full pipe makes the handler's write fail at once instead of blocking inside
  // the signal; if the pipe cannot be made, no handler is installed.
  if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  flutter_engine::RunLoop::Main()->Watch(
      g_pipe[0], [on_signal = std::move(on_signal)] {
        char buffer[64];
        // Drains every queued byte first, so many signals before the loop runs lead to one
        // callback.
        while (read(g_pipe[0], buffer, sizeof(buffer)) > 0) {
        }
        on_signal();
      });
  struct sigaction action = {};
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &action, &g_previous[i]);
}

CloseSignals::~CloseSignals() {
  if (g_pipe[0] < 0) return;
  for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
  flutter_engine::RunLoop::Main()->Unwatch(g_pipe[0]);
  close(g_pipe[0]);
  close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
}
