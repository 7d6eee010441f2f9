// The Windows entry point: one running instance per logon, the engine
// project, the top-level window and the message loop.
#include <windows.h>
// After windows.h.
#include <io.h>
#include <objbase.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "firebase/base/executable_dir.h"
#include "firebase/secure/user_secure_manager.h"
#include "host/app_identity.h"
#include "host/flutter_window.h"
#include "host/instance_lock.h"
#include "host/utils.h"
#include "platform/engine/flutter_desktop_engine.h"
#include "platform/flutter/dart_project.h"

namespace {

constexpr char kInstanceLock[] = "PelkoraMutex";

// The credential store's last jobs (a sign-in or sign-out just before the
// window closed) get this long to finish.
constexpr int64_t kStoreDrainMs = 2000;

// How long a second launch keeps looking for the first instance's window,
// which does not exist while the first instance starts up or shuts down.
constexpr DWORD kRunningInstanceWaitMs = 5000;
constexpr DWORD kRunningInstancePollMs = 100;

// A console for a process started under a debugger without one: standard
// output and error go to it.
void CreateAndAttachConsole() {
  if (!AllocConsole()) return;
  FILE* unused = nullptr;
  if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0) {
    _dup2(_fileno(stdout), 1);
  }
  if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0) {
    _dup2(_fileno(stdout), 2);
  }
  std::ios::sync_with_stdio();
  FlutterDesktopResyncOutputStreams();
}

// A second launch: hands itself to the running instance and brings its
// window forward. The first instance owns the mutex before its window
// exists and releases it only after the window is gone, so either may be
// missing for a while: the search is repeated, and the mutex tried again,
// until one turns up. True when this launch is done; false when it took
// the mutex and now runs as the first instance.
bool HandOverOrTakeTheMutex(InstanceLock* lock, HWND any_window_with_title) {
  const ULONGLONG deadline = GetTickCount64() + kRunningInstanceWaitMs;
  for (;;) {
    if (Win32Window::ActivateRunningInstance(kAppName)) return true;
    if (lock->TryAgain()) return false;
    if (GetTickCount64() >= deadline) break;
    Sleep(kRunningInstancePollMs);
  }
  if (any_window_with_title != nullptr) {
    ShowWindow(any_window_with_title, SW_SHOWNORMAL);
  }
  return true;
}

}  // namespace

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
  std::unique_ptr<InstanceLock> lock = InstanceLock::Create(kInstanceLock);
  HWND any_window_with_title = FindWindowA(nullptr, kAppName);

  if (lock->already_exists() &&
      HandOverOrTakeTheMutex(lock.get(), any_window_with_title)) {
    return EXIT_SUCCESS;
  }
  // Running alone, it may still find a running instance's window: it hands
  // over to it and is done, as a second launch is.
  if (lock->running_alone() && Win32Window::ActivateRunningInstance(kAppName)) {
    return EXIT_SUCCESS;
  }

  if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) {
    CreateAndAttachConsole();
  }

  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  // The project folder "data" beside the executable, wherever the process
  // was started from.
  flutter::DartProject project(
      std::filesystem::u8path(firebase::ExecutableDirectory() + "data"));
  project.set_dart_entrypoint_arguments(GetCommandLineArguments());

  auto window = std::make_unique<FlutterWindow>(project);
  if (!window->Create(kAppName, Win32Window::Point(10, 10),
                      Win32Window::Size(1280, 720))) {
    return EXIT_FAILURE;
  }
  window->SetQuitOnClose(true);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }

  firebase::app::secure::WaitForQueuedUserDataJobs(kStoreDrainMs);
  CoUninitialize();
  lock.reset();
  window.reset();
  return EXIT_SUCCESS;
}
