#include "host/instance_lock.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "testing/temp_dir.h"

namespace {

// When not 0, flock fails with this error: file systems without locks
// (ENOLCK on some network folders) are not at hand in a test.
int g_flock_error = 0;

}  // namespace

// Takes the C library's flock for this program, the lock's only caller.
extern "C" int flock(int fd, int operation) noexcept {
  if (g_flock_error != 0) {
    errno = g_flock_error;
    return -1;
  }
  using Flock = int (*)(int, int);
  static Flock real = reinterpret_cast<Flock>(dlsym(RTLD_NEXT, "flock"));
  return real(fd, operation);
}

namespace {

// The lock is per process on Windows and per open file on Linux: two
// holders in one process see each other, as two processes do.
TEST(InstanceLockTest, OneHolderAtATimeUntilItLetsGo) {
  firebase::test::TempDir runtime;
  std::filesystem::permissions(runtime.path(),
                               std::filesystem::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  auto first = InstanceLock::Create("PelkoraMutex");
  EXPECT_FALSE(first->already_exists());
  EXPECT_TRUE(std::filesystem::exists(runtime.Join("PelkoraMutex.lock")));
  EXPECT_TRUE(InstanceLock::Create("PelkoraMutex")->already_exists());
  EXPECT_FALSE(InstanceLock::Create("OtherName")->already_exists());
  first.reset();
  EXPECT_FALSE(InstanceLock::Create("PelkoraMutex")->already_exists());
  unsetenv("XDG_RUNTIME_DIR");
}

class InstanceLockRuntimeTest : public ::testing::Test {
 protected:
  InstanceLockRuntimeTest() {
    std::filesystem::permissions(runtime_.path(),
                                 std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
  }
  ~InstanceLockRuntimeTest() override {
    g_flock_error = 0;
    unsetenv("XDG_RUNTIME_DIR");
  }

  firebase::test::TempDir runtime_;
};

// A launch during the first instance's shutdown: the first lets go while
// the second is still looking for its window, and the second takes over.
TEST_F(InstanceLockRuntimeTest, ASecondInstanceTakesTheLockOnceItIsFree) {
  auto first = InstanceLock::Create("PelkoraMutex");
  auto second = InstanceLock::Create("PelkoraMutex");
  ASSERT_TRUE(second->already_exists());
  EXPECT_FALSE(second->TryAgain());
  EXPECT_TRUE(second->already_exists());
  first.reset();
  EXPECT_TRUE(second->TryAgain());
  EXPECT_FALSE(second->already_exists());
  // It holds the lock like a first instance, until it lets go.
  EXPECT_TRUE(InstanceLock::Create("PelkoraMutex")->already_exists());
  second.reset();
  EXPECT_FALSE(InstanceLock::Create("PelkoraMutex")->already_exists());
}

// Only "would block" means another instance holds the lock; any other
// failure to lock runs the process alone, with a line saying why.
TEST_F(InstanceLockRuntimeTest, OnlyWouldBlockMeansHeldElsewhere) {
  struct Case {
    int error;
    bool already_exists;
    bool says_why;
  };
  const Case cases[] = {
      {EWOULDBLOCK, true, false},
      {ENOLCK, false, true},
      {EINVAL, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::strerror(c.error));
    g_flock_error = c.error;
    ::testing::internal::CaptureStderr();
    auto lock = InstanceLock::Create("PelkoraMutex");
    std::string said = ::testing::internal::GetCapturedStderr();
    g_flock_error = 0;
    EXPECT_EQ(lock->already_exists(), c.already_exists);
    EXPECT_EQ(said.find("Single instance: cannot lock ") != std::string::npos,
              c.says_why)
        << said;
    if (c.says_why) {
      EXPECT_NE(said.find(std::strerror(c.error)), std::string::npos) << said;
    }
  }
}

}  // namespace
