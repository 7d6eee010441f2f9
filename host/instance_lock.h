#ifndef HOST_INSTANCE_LOCK_H_
#define HOST_INSTANCE_LOCK_H_

#include <memory>
#include <string>

// The single-instance rule: a named lock that one process of the user
// holds from start-up until its message loop has ended. Windows: a named
// mutex. Linux: an exclusive lock on a file named after it in the user's
// private runtime folder. When the lock cannot be had at all (no private
// folder, a file system without locks), a line on standard error says so
// and the process runs alone, as if it held it.
//
// Thread-safety: not synchronised; the main thread owns it.
class InstanceLock {
 public:
  // Takes the lock `name`, or finds it held by another process.
  static std::unique_ptr<InstanceLock> Create(const std::string& name);
  // Releases the lock if this process holds it.
  ~InstanceLock();

  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // True when another process held the lock already (this is a second
  // instance); false when this process holds it now, or runs alone.
  bool already_exists() const { return already_exists_; }

  // True when the lock could not be had at all: the process runs alone,
  // with nothing to tell it whether another instance runs.
  bool running_alone() const { return handle_ == nullptr && !already_exists_; }

  // For a second instance: tries once more to take the lock, which the
  // first instance lets go of at the very end of its shutdown. True (and
  // already_exists() false from then on) when this process holds it now.
  bool TryAgain();

 private:
  InstanceLock(void* handle, bool already_exists)
      : handle_(handle), already_exists_(already_exists) {}

  void* handle_;  // the OS's object, also kept while another holds it
  bool already_exists_;
};

#endif  // HOST_INSTANCE_LOCK_H_
