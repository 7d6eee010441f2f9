#include "platform/engine/headless_window.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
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
