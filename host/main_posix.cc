// The entry point on Linux: one running instance per user, the engine's
// project from "data" beside the executable, the headless top-level window,
// and the main run loop until the window is closed (SIGINT or SIGTERM, or
// a close request from the interface code).
#include <signal.h>

#include <chrono>
#include <thread>

#include "firebase/base/executable_dir.h"
#include "firebase/secure/user_secure_manager.h"
#include "host/app_identity.h"
#include "host/close_signals.h"
#include "host/flutter_window.h"
#include "host/instance_lock.h"
#include "host/utils.h"
#include "platform/engine/headless_window.h"
#include "platform/engine/run_loop.h"

namespace {

constexpr char kInstanceLock[] = "PelkoraMutex";

// A second launch during the first one's start-up or shutdown finds the
// lock held but no window: it keeps looking this long before giving up.
constexpr auto kActivationRetry = std::chrono::seconds(5);
constexpr auto kActivationInterval = std::chrono::milliseconds(100);

// The credential store's last jobs (a sign-in or sign-out just before the
// window closed) get this long to finish.
constexpr int64_t kStoreDrainMs = 2000;

HWND g_window = nullptr;

// A second launch hands itself over to the running instance and ends. The
// first instance takes its lock before its window exists and lets go of
// it only after the window is gone, so either may be missing for a while:
// it keeps looking for the window, and tries the lock again, until one
// turns up. True when this launch is done (handed over, or nobody showed
// up in time: nothing is shown); false when it took the lock and now runs
// as the first instance.
bool HandOverOrTakeTheLock(InstanceLock* lock) {
  auto deadline = std::chrono::steady_clock::now() + kActivationRetry;
  for (;;) {
    if (Win32Window::ActivateRunningInstance(kAppName)) return true;
    if (lock->TryAgain()) return false;
    if (std::chrono::steady_clock::now() >= deadline) return true;
    std::this_thread::sleep_for(kActivationInterval);
  }
}

}  // namespace

int main() {
  signal(SIGPIPE, SIG_IGN);
  std::unique_ptr<InstanceLock> lock = InstanceLock::Create(kInstanceLock);
  if (lock->already_exists() && HandOverOrTakeTheLock(lock.get())) return 0;
  // Running alone, it may still find a running instance's window: it hands
  // over to it and is done, as a second launch is.
  if (lock->running_alone() && Win32Window::ActivateRunningInstance(kAppName)) {
    return 0;
  }

  // SIGINT and SIGTERM close the window, through the main loop.
  CloseSignals close_signals([] {
    if (g_window != nullptr) headless::PostMessage(g_window, WM_CLOSE, 0, 0);
  });
  flutter::DartProject project(firebase::ExecutableDirectory() + "data");
  project.set_dart_entrypoint_arguments(GetCommandLineArguments());

  auto window = std::make_unique<FlutterWindow>(project);
  if (!window->Create(kAppName, Win32Window::Point(10, 10),
                      Win32Window::Size(1280, 720))) {
    return 1;
  }
  window->SetQuitOnClose(true);
  g_window = window->GetHandle();

  flutter_engine::RunLoop::Main()->Run();

  firebase::app::secure::WaitForQueuedUserDataJobs(kStoreDrainMs);
  lock.reset();
  window.reset();
  return 0;
}
