#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iostream>

#include "host/instance_lock.h"
#include "platform/engine/runtime_directory.h"

namespace {

int FileOf(void* handle) {
  return static_cast<int>(reinterpret_cast<intptr_t>(handle)) - 1;
}

// 0 when taken, else the error; EWOULDBLOCK alone means "held by another".
int Lock(int fd) {
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

std::unique_ptr<InstanceLock> InstanceLock::Create(const std::string& name) {
  std::string error;
  std::string dir = headless::RuntimeDirectory(&error);
  int fd = -1;
  std::string path;
  if (!dir.empty()) {
    path = dir + "/" + name + ".lock";
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) error = "cannot open " + path;
  }
  int lock_error = fd < 0 ? 0 : Lock(fd);
  if (lock_error != 0 && lock_error != EWOULDBLOCK) {
    // A file system without locks (ENOLCK on some network folders) is no
    // sign of another instance.
    error = "cannot lock " + path + ": " + std::strerror(lock_error);
    close(fd);
    fd = -1;
  }
  if (fd < 0) {
    // Without a private folder there is no rule to keep: run alone.
    std::cerr << "Single instance: " << error << std::endl;
    return std::unique_ptr<InstanceLock>(new InstanceLock(nullptr, false));
  }
  // Held elsewhere, the file stays open for TryAgain.
  void* handle = reinterpret_cast<void*>(static_cast<intptr_t>(fd + 1));
  return std::unique_ptr<InstanceLock>(
      new InstanceLock(handle, lock_error == EWOULDBLOCK));
}

bool InstanceLock::TryAgain() {
  if (!already_exists_) return true;
  // Any failure leaves this a second instance: it gave up running alone
  // when it first found the lock held.
  if (handle_ == nullptr || Lock(FileOf(handle_)) != 0) return false;
  already_exists_ = false;
  return true;
}

InstanceLock::~InstanceLock() {
  if (handle_ == nullptr) return;
  int fd = FileOf(handle_);
  if (!already_exists_) flock(fd, LOCK_UN);
  close(fd);
}
