/*
 * Finds the user's private runtime folder and tells whether a local socket has a listener.
 * RuntimeDirectory uses $XDG_RUNTIME_DIR, or else the fallback under $TMPDIR, only after OwnedBy
 * accepts it. SomeoneListensAt decides from a single non-blocking connect.
 */
#include "platform/engine/runtime_directory.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace headless {
namespace {

bool OwnedBy(const std::string& dir) {
  // lstat does not follow a symbolic link, so a link pointing to a folder fails S_ISDIR; the & 077
  // test rejects any group or other permission bit.
  struct stat info;
  return lstat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == getuid() && (info.st_mode & 077) == 0;
}

}  // namespace

std::string RuntimeDirectory(std::string* error) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/' && OwnedBy(runtime)) {
    return runtime;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = (tmp != nullptr && tmp[0] == '/') ? tmp : "/tmp";
  dir += "/marrowstanza-" + std::to_string(getuid());
  // EEXIST is accepted because the OwnedBy check below decides, not the creation; `error` must be
  // non-null on these failure paths.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    *error = "cannot create " + dir + ": " + std::strerror(errno);
    return "";
  }
  if (!OwnedBy(dir)) {
    *error = dir + " is not a folder of this user closed to others";
    return "";
  }
  return dir;
}

bool SomeoneListensAt(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) return true;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (probe < 0) return true;  // cannot tell: leave it alone
  int result = connect(probe, reinterpret_cast<const sockaddr*>(&address),
                       sizeof(address));
  // errno is saved before close, which may overwrite it.
  int error = errno;
  close(probe);
  return result == 0 || (error != ECONNREFUSED && error != ENOENT);
}

}  // namespace headless
