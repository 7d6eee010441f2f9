#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "firebase/browser/system_browser.h"

namespace firebase {
namespace browser {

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

// Starts `argv` with its streams on /dev/null and no other descriptor of
// this process, in a session of its own, with default signal handling.
// posix_spawn, not fork: the host's address space is never copied (a
// fork of a large process with many threads costs more than the whole
// rest of a sign-in). A thread of its own reaps the program when it ends,
// so nothing is left behind. True once the program has been executed;
// false with the reason otherwise.
bool Launch(const std::vector<std::string>& argv, std::string* error) {
  std::string path = FindProgram(argv[0]);
  if (path.empty()) {
    *error = "no program '" + argv[0] + "'";
    return false;
  }
  std::vector<char*> args;
  for (const std::string& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // Standard streams on the null device, every other descriptor closed
  // (libraries' sockets and files included, close-on-exec or not).
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID |
                                            POSIX_SPAWN_SETSIGMASK |
                                            POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  int failed = posix_spawn(&pid, path.c_str(), &actions, &attributes,
                           args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) {
    *error = "'" + path + "' could not be started: " + std::strerror(failed);
    return false;
  }
  std::thread([pid] {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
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

}  // namespace browser
}  // namespace firebase
