#include <windows.h>

#include "firebase/base/log.h"
#include "firebase/base/mutex.h"

namespace firebase {

namespace {

constexpr char kWaitFailed[] = "ret == ((((DWORD )0x00000000L) ) + 0 )";

}  // namespace

// Recursive mode is a Win32 mutex; non-recursive mode a semaphore of count
// one, which the owning thread cannot take twice.
Mutex::Mutex(Mode mode) : mode_(mode) {
  if (mode == kModeRecursive) {
    handle_ = CreateMutexW(nullptr, FALSE, nullptr);
  } else {
    handle_ = CreateSemaphoreW(nullptr, 1, 1, nullptr);
  }
}

Mutex::~Mutex() { CloseHandle(static_cast<HANDLE>(handle_)); }

void Mutex::Acquire() {
  DWORD ret = WaitForSingleObject(static_cast<HANDLE>(handle_), INFINITE);
  if (ret != WAIT_OBJECT_0) LogAssert("%s", kWaitFailed);
}

void Mutex::Release() {
  if (mode_ == kModeRecursive) {
    ReleaseMutex(static_cast<HANDLE>(handle_));
  } else {
    ReleaseSemaphore(static_cast<HANDLE>(handle_), 1, nullptr);
  }
}

}  // namespace firebase
