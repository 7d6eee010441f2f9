#include <windows.h>

#include "host/instance_lock.h"

std::unique_ptr<InstanceLock> InstanceLock::Create(const std::string& name) {
  // A named mutex in the logon's own namespace (no "Global\" prefix),
  // owned from the start by the process that creates it.
  std::wstring wide_name;
  int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(),
                                   static_cast<int>(name.size()), nullptr, 0);
  if (length > 0) {
    wide_name.resize(static_cast<size_t>(length));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(),
                        static_cast<int>(name.size()), wide_name.data(),
                        length);
  }
  HANDLE mutex = CreateMutexW(nullptr, TRUE, wide_name.c_str());
  bool already_exists = GetLastError() == ERROR_ALREADY_EXISTS;
  // Another process owns it: the handle is kept for TryAgain, and never
  // releases what it does not own.
  return std::unique_ptr<InstanceLock>(new InstanceLock(mutex, already_exists));
}

bool InstanceLock::TryAgain() {
  if (!already_exists_) return true;
  if (handle_ == nullptr) return false;
  // A mutex its owner released, or left behind when it ended, is ours now.
  DWORD waited = WaitForSingleObject(static_cast<HANDLE>(handle_), 0);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) return false;
  already_exists_ = false;
  return true;
}

InstanceLock::~InstanceLock() {
  if (handle_ == nullptr) return;
  if (!already_exists_) ReleaseMutex(static_cast<HANDLE>(handle_));
  CloseHandle(static_cast<HANDLE>(handle_));
}
