#include "platform/engine/headless_window.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/run_loop.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct Seen {
  std::vector<UINT> messages;
  std::string copied;
};

LRESULT Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* seen = static_cast<Seen*>(headless::GetUserData(window));
  if (seen != nullptr) {
    seen->messages.push_back(message);
    if (message == WM_COPYDATA) {
      const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
      seen->copied.assign(static_cast<const char*>(copy->lpData), copy->cbData);
    }
  }
  return headless::DefWindowProc(window, message, wparam, lparam);
}

// A connection to the window socket at `path` that says nothing; -1 when
// the socket's queue is full.
int ConnectQuietly(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) !=
      0) {
    close(fd);
    return -1;
  }
  return fd;
}

size_t OpenDescriptors() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry :
       fs::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

// Sends `launch` to the window titled `title` as another instance does.
bool HandOver(const std::string& title, const std::string& launch) {
  HWND remote = headless::FindWindow(title);
  if (remote == nullptr) return false;
  COPYDATASTRUCT copy{7, static_cast<uint32_t>(launch.size()),
                      const_cast<char*>(launch.data())};
  bool sent = headless::SendMessage(remote, WM_COPYDATA, 0,
                                    reinterpret_cast<LPARAM>(&copy)) == 1;
  headless::DestroyWindow(remote);
  return sent;
}

bool Saw(const Seen& seen, UINT message) {
  for (UINT m : seen.messages) {
    if (m == message) return true;
  }
  return false;
}

class HeadlessWindowTest : public ::testing::Test {
 protected:
  HeadlessWindowTest() {
    fs::permissions(runtime_.path(), fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
  }
  ~HeadlessWindowTest() override { unsetenv("XDG_RUNTIME_DIR"); }

  void Pump() {
    for (int i = 0; i < 20; ++i) {
      flutter_engine::RunLoop::Main()->RunFor(std::chrono::milliseconds(5));
    }
  }

  // Runs the loop until `done` or, to catch a hang only, 20 s.
  template <typename Done>
  bool PumpUntil(Done done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      flutter_engine::RunLoop::Main()->RunFor(std::chrono::milliseconds(20));
    }
    return true;
  }

  firebase::test::TempDir runtime_;
};

TEST_F(HeadlessWindowTest, AnotherInstanceFindsTheWindowAndTalksToIt) {
  Seen seen;
  HWND window = headless::CreateWindow("Finder Test", RECT{10, 10, 110, 60},
                                       nullptr, &Proc, &seen);
  ASSERT_TRUE(fs::exists(runtime_.Join("Finder_Test.window")));
  EXPECT_FALSE(headless::IsWindowVisible(window));

  HWND remote = headless::FindWindow("Finder Test");
  ASSERT_NE(remote, nullptr);
  std::string launch = "marrowstanza://x";
  COPYDATASTRUCT copy{7, static_cast<uint32_t>(launch.size()), launch.data()};
  EXPECT_EQ(headless::SendMessage(remote, WM_COPYDATA, 0,
                                  reinterpret_cast<LPARAM>(&copy)),
            1);
  headless::ShowWindow(remote, SW_RESTORE);
  headless::SetForegroundWindow(remote);
  headless::DestroyWindow(remote);
  Pump();
  EXPECT_EQ(seen.copied, launch);
  EXPECT_TRUE(headless::IsWindowVisible(window));
  EXPECT_TRUE(Saw(seen, WM_ACTIVATE));

  EXPECT_TRUE(headless::DestroyWindow(window));
  EXPECT_TRUE(Saw(seen, WM_DESTROY));
  EXPECT_FALSE(headless::IsWindow(window));
  EXPECT_FALSE(fs::exists(runtime_.Join("Finder_Test.window")));
  EXPECT_EQ(headless::FindWindow("Finder Test"), nullptr);
}

TEST_F(HeadlessWindowTest, ASocketLeftByADeadInstanceIsReplaced) {
  std::string path = runtime_.Join("Stale.window");
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)),
            0);
  close(fd);  // the file stays; nobody listens
  EXPECT_EQ(headless::FindWindow("Stale"), nullptr);
  HWND window = headless::CreateWindow("Stale", RECT{0, 0, 10, 10}, nullptr,
                                       &Proc, nullptr);
  HWND remote = headless::FindWindow("Stale");
  EXPECT_NE(remote, nullptr);
  headless::DestroyWindow(remote);
  headless::DestroyWindow(window);
}

// A socket at the window's path whose listener takes no connections (a
// stopped instance, its queue full) is someone's: creating the window
// neither waits on it nor takes its path.
TEST_F(HeadlessWindowTest, AStuckListenerIsNeitherWaitedForNorReplaced) {
  std::string path = runtime_.Join("Stuck.window");
  int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(
      bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)),
      0);
  ASSERT_EQ(listen(listener, 0), 0);
  std::vector<int> queued;
  for (int fd; queued.size() < 16 && (fd = ConnectQuietly(path)) >= 0;) {
    queued.push_back(fd);
  }
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);

  // A probe that waits would wait for ever; closing the listener after a
  // generous while ends such a wait (and lets the test go on).
  std::atomic<bool> created{false};
  std::atomic<bool> gave_up{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 2000 && !created; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!created) {
      gave_up = true;
      close(listener);
    }
  });
  HWND window = headless::CreateWindow("Stuck", RECT{0, 0, 10, 10}, nullptr,
                                       &Proc, nullptr);
  created = true;
  watchdog.join();
  EXPECT_FALSE(gave_up) << "creating the window waited on the listener";
  struct stat after {};
  EXPECT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the listener's path was taken";
  headless::DestroyWindow(window);
  EXPECT_TRUE(fs::exists(path));
  for (int fd : queued) close(fd);
  if (!gave_up) close(listener);
}

TEST_F(HeadlessWindowTest, ClosingDestroysTheWindowAndItsChildren) {
  Seen parent_seen, child_seen;
  HWND parent = headless::CreateWindow("", RECT{0, 0, 100, 100}, nullptr, &Proc,
                                       &parent_seen);
  HWND child =
      headless::CreateWindow("", RECT{0, 0, 5, 5}, nullptr, &Proc, &child_seen);
  headless::SetParent(child, parent);
  EXPECT_EQ(headless::GetRoot(child), parent);
  headless::MoveWindow(child, headless::GetClientRect(parent));
  EXPECT_EQ(headless::GetClientRect(child).right, 100);
  ASSERT_TRUE(headless::PostMessage(parent, WM_CLOSE, 0, 0));
  Pump();
  EXPECT_FALSE(headless::IsWindow(parent));
  EXPECT_FALSE(headless::IsWindow(child));
  EXPECT_TRUE(Saw(child_seen, WM_DESTROY));
  // A message to a window that is gone is refused, not delivered.
  EXPECT_FALSE(headless::PostMessage(parent, WM_CLOSE, 0, 0));
}

// Connections that never say anything: the window serves no more than
// kMaxWindowPeers of them, drops them once quiet, and a launch that came
// after them still gets through.
TEST_F(HeadlessWindowTest, QuietConnectionsNeitherPassTheCapNorLockOutALaunch) {
  Seen seen;
  HWND window = headless::CreateWindow("Crowded", RECT{0, 0, 10, 10}, nullptr,
                                       &Proc, &seen);
  std::string path = runtime_.Join("Crowded.window");
  size_t before = OpenDescriptors();
  std::vector<int> quiet;
  for (size_t i = 0; i < 2 * headless::kMaxWindowPeers; ++i) {
    int fd = ConnectQuietly(path);
    if (fd >= 0) quiet.push_back(fd);
    for (int round = 0; round < 3; ++round) {
      flutter_engine::RunLoop::Main()->RunFor(std::chrono::milliseconds(1));
    }
  }
  size_t accepted = OpenDescriptors() - before - quiet.size();
  EXPECT_LE(accepted, headless::kMaxWindowPeers);

  std::string launch = "marrowstanza://after-the-crowd";
  EXPECT_TRUE(PumpUntil([&] { return HandOver("Crowded", launch); }));
  EXPECT_TRUE(PumpUntil([&] { return seen.copied == launch; }));
  // The first quiet connection was dropped by the window.
  char byte;
  EXPECT_EQ(recv(quiet.front(), &byte, 1, MSG_DONTWAIT), 0);

  for (int fd : quiet) close(fd);
  headless::DestroyWindow(window);
}

// Out of descriptors, a connection waiting to be accepted keeps the
// listening socket readable: the loop must sleep, not spin (a spinning
// loop comes round thousands of times a second, a waiting one about ten
// times), and serve the connection once descriptors are back. In a child
// process, whose descriptor limit can be lowered; it ends with 0, or 1
// when the loop spun, 2 when the launch was never served.
TEST_F(HeadlessWindowTest, OutOfDescriptorsTheLoopWaitsInsteadOfSpinning) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto starve = [this] {
    Seen seen;
    HWND window = headless::CreateWindow("Starved", RECT{0, 0, 10, 10}, nullptr,
                                         &Proc, &seen);
    std::string launch = "marrowstanza://starved";
    if (!HandOver("Starved", launch)) _exit(3);  // queued, not yet accepted
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 256);
    setrlimit(RLIMIT_NOFILE, &limit);
    std::vector<int> fillers;
    for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
      fillers.push_back(fd);
    }
    if (errno != EMFILE) _exit(4);

    int rounds = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (; std::chrono::steady_clock::now() < end; ++rounds) {
      flutter_engine::RunLoop::Main()->RunFor(std::chrono::milliseconds(100));
    }
    for (int fd : fillers) close(fd);
    bool served = PumpUntil([&] { return seen.copied == launch; });
    headless::DestroyWindow(window);
    _exit(rounds >= 100 ? 1 : served ? 0 : 2);
  };
  EXPECT_EXIT(starve(), ::testing::ExitedWithCode(0), "");
}

TEST_F(HeadlessWindowTest, ARuntimeFolderOpenToOthersIsNotUsed) {
  firebase::test::TempDir tmp;
  setenv("TMPDIR", tmp.path().c_str(), 1);
  fs::permissions(runtime_.path(), fs::perms::owner_all |
                                       fs::perms::group_read |
                                       fs::perms::group_exec);
  std::string error;
  std::string fallback =
      tmp.path() + "/marrowstanza-" + std::to_string(getuid());
  EXPECT_EQ(headless::RuntimeDirectory(&error), fallback);
  struct stat info;
  ASSERT_EQ(stat(fallback.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // A fallback folder that others can enter is refused too.
  chmod(fallback.c_str(), 0755);
  EXPECT_EQ(headless::RuntimeDirectory(&error), "");
  EXPECT_NE(error.find("closed to others"), std::string::npos) << error;
  unsetenv("TMPDIR");
}

}  // namespace
