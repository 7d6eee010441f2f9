#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "firebase/auth/system_browser.h"

namespace firebase {
namespace auth {

namespace {

// The executable for `name`: itself when it names a folder, else the
// first match on PATH. Empty when there is none.
std::string FindProgram(const std::string& name) {
  if (name.empty()) return std::string();
  if (name.find('/') != std::string::npos) {
    return access(name.c_str(), X_OK) == 0 ? name : std::string();
  }
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    if (folder.empty()) folder = ".";
    std::string candidate = folder + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::string();
}

// Marks every descriptor from 3 up close-on-exec, in a child between
// fork and exec (async-signal-safe calls only): the program gets its
// standard streams and nothing else of this process, whatever libraries
// opened without close-on-exec. `highest` bounds the slow way, for
// kernels without close_range's flag.
void CloseOthersOnExec(int highest) {
  if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  for (int fd = 3; fd < highest; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// Starts `argv` detached (a grandchild that init adopts, so nothing is
// left to reap) with its streams on /dev/null and no other descriptor.
// True once the program has been executed; false with the reason
// otherwise.
bool Launch(const std::vector<std::string>& argv, std::string* error) {
  std::string path = FindProgram(argv[0]);
  if (path.empty()) {
    *error = "no program '" + argv[0] + "'";
    return false;
  }
  // Everything the children need is made before fork: after it, in a
  // process with other threads, only async-signal-safe calls are allowed.
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  rlimit limit{};
  int highest = 65536;
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536) {
    highest = static_cast<int>(limit.rlim_cur);
  }
  int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  int report[2];
  if (null_fd < 0 || pipe2(report, O_CLOEXEC) != 0) {
    if (null_fd >= 0) close(null_fd);
    *error = std::strerror(errno);
    return false;
  }
  pid_t child = fork();
  if (child == 0) {
    setsid();
    pid_t grandchild = fork();
    if (grandchild == 0) {
      dup2(null_fd, 0);
      dup2(null_fd, 1);
      dup2(null_fd, 2);
      // The report pipe stays open until the exec, which closes it.
      CloseOthersOnExec(highest);
      execv(path.c_str(), args.data());
      int code = errno;
      ssize_t ignored = write(report[1], &code, sizeof(code));
      (void)ignored;
      _exit(127);
    }
    if (grandchild < 0) {
      int code = errno;
      ssize_t ignored = write(report[1], &code, sizeof(code));
      (void)ignored;
    }
    _exit(0);
  }
  close(report[1]);
  close(null_fd);
  if (child < 0) {
    close(report[0]);
    *error = std::strerror(errno);
    return false;
  }
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  // Closed without a word once the program runs (close-on-exec).
  int code = 0;
  ssize_t got;
  do {
    got = read(report[0], &code, sizeof(code));
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got == static_cast<ssize_t>(sizeof(code))) {
    *error = "'" + path + "' could not be started: " + std::strerror(code);
    return false;
  }
  return true;
}

// One $BROWSER entry as an argument list with the URL in place.
std::vector<std::string> BrowserCommand(const std::string& entry,
                                        const std::string& url) {
  std::vector<std::string> argv;
  bool placed = false;
  size_t start = 0;
  while (start < entry.size()) {
    size_t end = entry.find(' ', start);
    if (end == std::string::npos) end = entry.size();
    std::string word = entry.substr(start, end - start);
    if (!word.empty()) {
      size_t at = word.find("%s");
      if (at != std::string::npos) {
        word.replace(at, 2, url);
        placed = true;
      }
      argv.push_back(word);
    }
    start = end + 1;
  }
  if (!argv.empty() && !placed) argv.push_back(url);
  return argv;
}

}  // namespace

bool OpenInBrowser(const std::vector<std::string>& program,
                   const std::string& url, std::string* error) {
  if (!program.empty()) {
    std::vector<std::string> argv = program;
    argv.push_back(url);
    return Launch(argv, error);
  }
  std::string tried;
  if (const char* browser = std::getenv("BROWSER")) {
    std::string entries = browser;
    size_t start = 0;
    while (start < entries.size()) {
      size_t end = entries.find(':', start);
      if (end == std::string::npos) end = entries.size();
      std::vector<std::string> argv =
          BrowserCommand(entries.substr(start, end - start), url);
      std::string reason;
      if (!argv.empty()) {
        if (Launch(argv, &reason)) return true;
        tried += reason + "; ";
      }
      start = end + 1;
    }
  }
  std::string reason;
  if (Launch({"xdg-open", url}, &reason)) return true;
  *error = tried + reason;
  return false;
}

}  // namespace auth
}  // namespace firebase
