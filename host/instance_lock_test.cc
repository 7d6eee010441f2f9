#include "host/instance_lock.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "testing/temp_dir.h"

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

}  // namespace
