#ifndef INTERFACE_RELAY_LISTENER_H_
#define INTERFACE_RELAY_LISTENER_H_

#include <sys/types.h>

#include <memory>
#include <string>

namespace relay {

// The relay's listening socket at a path. Opening takes nothing over: a
// socket someone answers on belongs to a running relay, and anything that
// is not a socket of this user is not the relay's to remove; only a socket
// of this user that no one answers on (left by a relay that did not end
// well) is replaced. Destruction removes the path only while it still
// names the socket made here.
//
// Thread-safety: one owner; fd() from any thread.
class Listener {
 public:
  // Null, with `error` saying why, when the relay cannot listen at `path`.
  static std::unique_ptr<Listener> Open(const std::string& path,
                                        std::string* error);
  ~Listener();

  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // Non-blocking, like the connections it accepts.
  int fd() const { return fd_; }

 private:
  Listener(int fd, std::string path, dev_t device, ino_t inode)
      : fd_(fd), path_(std::move(path)), device_(device), inode_(inode) {}

  const int fd_;
  const std::string path_;
  // The socket file made here, told apart from one put in its place.
  const dev_t device_;
  const ino_t inode_;
};

}  // namespace relay

#endif  // INTERFACE_RELAY_LISTENER_H_
