/*
 * Backs Semaphore with a Win32 semaphore whose maximum is kMaxCount, so ReleaseSemaphore refuses a
 * post beyond it and that post is lost.
 */
#include <windows.h>

#include "firebase/base/semaphore.h"

namespace firebase {

Semaphore::Semaphore(int32_t initial_count)
    : handle_(CreateSemaphoreW(nullptr, initial_count, kMaxCount, nullptr)) {}

Semaphore::~Semaphore() { CloseHandle(static_cast<HANDLE>(handle_)); }

void Semaphore::Post() {
  ReleaseSemaphore(static_cast<HANDLE>(handle_), 1, nullptr);
}

void Semaphore::Wait() {
  WaitForSingleObject(static_cast<HANDLE>(handle_), INFINITE);
}

bool Semaphore::TryWait() {
  return WaitForSingleObject(static_cast<HANDLE>(handle_), 0) == WAIT_OBJECT_0;
}

bool Semaphore::TimedWait(int64_t milliseconds) {
  // Negative waits become a poll; 5000000000 ms becomes INFINITE - 1, never an endless wait.
  if (milliseconds < 0) milliseconds = 0;
  // INFINITE is 0xFFFFFFFF: longer waits are cut just below it.
  DWORD ms = milliseconds >= INFINITE ? INFINITE - 1
                                      : static_cast<DWORD>(milliseconds);
  // A time-out and a failed wait both give false.
  return WaitForSingleObject(static_cast<HANDLE>(handle_), ms) == WAIT_OBJECT_0;
}

}  // namespace firebase
