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
  if (already_exists && mutex != nullptr) {
    // Another process owns it; this handle must not release it.
    CloseHandle(mutex);
    mutex = nullptr;
  }
  return std::unique_ptr<InstanceLock>(new InstanceLock(mutex, already_exists));
}

InstanceLock::~InstanceLock() {
  if (handle_ == nullptr) return;
  ReleaseMutex(static_cast<HANDLE>(handle_));
  CloseHandle(static_cast<HANDLE>(handle_));
}
