#ifndef PLATFORM_ENGINE_RUNTIME_DIRECTORY_H_
#define PLATFORM_ENGINE_RUNTIME_DIRECTORY_H_

#include <string>

namespace headless {

// The user's private runtime folder, where everything that other local
// users must neither reach nor forge lives: the single-instance lock, the
// window sockets and the relay's socket. $XDG_RUNTIME_DIR when it is a
// folder owned by the user and closed to others; else "marrowstanza-<uid>"
// under $TMPDIR (or /tmp), created with mode 0700 and checked to be the
// user's and closed to others, so that a folder another user made first is
// never used. Empty (and `error` set) when neither can be had.
//
// Thread-safety: any thread.
std::string RuntimeDirectory(std::string* error);

// Whether a process listens on the local stream socket at `path` (the
// lock's neighbours above): only a socket that no one listens on, left by
// a process that did not end well, may be replaced. A listener whose queue
// of connections is full (a stopped process) counts as someone there; so
// does a socket that cannot be probed. Never waits: the connection is
// tried without blocking, and on a local socket that ends at once.
bool SomeoneListensAt(const std::string& path);

}  // namespace headless

#endif  // PLATFORM_ENGINE_RUNTIME_DIRECTORY_H_
