/*
 * Binds the relay's Unix socket at a path and replaces only a stale socket of this user. On
 * destruction it removes that path only if it still names the socket bound here. Open checks the
 * path, binds, and on a clash asks Occupied whether the existing file may go. The device and inode
 * recorded after listen are what the destructor compares.
 */
#include "interface/relay_listener.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/engine/runtime_directory.h"

namespace relay {
namespace {

// Why what is at `address` may not be replaced, or "" when it may: a
// socket of this user on which no one listens.
std::string Occupied(const sockaddr_un& address) {
  const std::string path = address.sun_path;
  struct stat info;
  // lstat does not follow a symlink, so a symlink at the path is refused as not a socket.
  if (lstat(address.sun_path, &info) != 0) return "";  // gone meanwhile
  if (!S_ISSOCK(info.st_mode)) return path + " exists and is not a socket";
  if (info.st_uid != getuid()) return path + " is another user's socket";
  if (headless::SomeoneListensAt(path)) {
    return "another process listens on " + path;
  }
  return "";
}

}  // namespace

std::unique_ptr<Listener> Listener::Open(const std::string& path,
                                         std::string* error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path and its terminating NUL must both fit in sun_path.
  if (path.empty() || path.size() >= sizeof(address.sun_path)) {
    *error = "socket path empty or too long: " + path;
    return nullptr;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    *error = std::strerror(errno);
    return nullptr;
  }
  auto* sa = reinterpret_cast<const sockaddr*>(&address);
  int result = bind(fd, sa, sizeof(address));
  if (result != 0 && errno == EADDRINUSE) {
    std::string occupied = Occupied(address);
    if (!occupied.empty()) {
      *error = occupied;
      close(fd);
      return nullptr;
    }
    // A stale socket is removed and the bind tried once more; a second failure is reported like
    // any other.
    unlink(path.c_str());
    result = bind(fd, sa, sizeof(address));
  }
  if (result != 0) {
    *error = std::strerror(errno);
    close(fd);
    return nullptr;
  }
  struct stat info;
  if (listen(fd, 16) != 0 || lstat(path.c_str(), &info) != 0) {
    *error = std::strerror(errno);
    unlink(path.c_str());  // bound just now: ours
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<Listener>(
      new Listener(fd, path, info.st_dev, info.st_ino));
}

Listener::~Listener() {
  close(fd_);
  struct stat info;
  // A file put at the path after Open has another device or inode and is left alone.
  if (lstat(path_.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) &&
      info.st_dev == device_ && info.st_ino == inode_) {
    unlink(path_.c_str());
  }
}

}  // namespace relay
