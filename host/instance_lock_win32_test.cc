#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <thread>

#include "host/instance_lock.h"

namespace {

std::string UniqueName() {
  return "MarrowstanzaInstanceLockTest" + std::to_string(GetCurrentProcessId());
}

// A launch during the first instance's shutdown: the first releases the
// mutex (or ends without releasing it) while the second is still looking
// for its window, and the second takes over. A mutex belongs to a thread,
// so the first instance is played by another thread.
TEST(InstanceLockTest, ASecondInstanceTakesTheMutexOnceItIsFree) {
  const std::string name = UniqueName();
  for (bool first_releases : {true, false}) {
    SCOPED_TRACE(first_releases ? "released" : "abandoned");
    HANDLE taken = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE end = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread first([&] {
      auto lock = InstanceLock::Create(name);
      EXPECT_FALSE(lock->already_exists());
      SetEvent(taken);
      WaitForSingleObject(end, INFINITE);
      // An instance that ends without letting go leaves the mutex
      // abandoned (its handle stays open here, as in a crashed process).
      if (!first_releases) lock.release();
    });
    WaitForSingleObject(taken, INFINITE);

    auto second = InstanceLock::Create(name);
    ASSERT_TRUE(second->already_exists());
    EXPECT_FALSE(second->TryAgain());
    SetEvent(end);
    first.join();
    EXPECT_TRUE(second->TryAgain());
    EXPECT_FALSE(second->already_exists());

    // It holds the mutex like a first instance, until it lets go. (The
    // named object may outlive its owners while other handles to it are
    // open: a later launch may find it existing, and then free.)
    std::thread other([&] {
      auto lock = InstanceLock::Create(name);
      EXPECT_TRUE(lock->already_exists());
      EXPECT_FALSE(lock->TryAgain());
    });
    other.join();
    second.reset();
    std::thread after(
        [&] { EXPECT_TRUE(InstanceLock::Create(name)->TryAgain()); });
    after.join();
    CloseHandle(taken);
    CloseHandle(end);
  }
}

}  // namespace
