/*
 * Exercises UserSecureManager over a UserSecureVaultInternal backed by a shared in-memory vault,
 * then the static text codecs. Gate parks the single scheduler thread inside a DeleteAllData()
 * vault enumeration so that tests can queue jobs behind it, observe which of them run, and then
 * let the thread go. Every wait is bounded by kWaitMs, so a hang fails the test instead of
 * blocking it.
 */
#include "firebase/secure/user_secure_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "firebase/base/semaphore.h"
#include "firebase/secure/memory_credential_vault.h"
#include "firebase/secure/user_secure_vault_internal.h"
#include "testing/log_capture.h"

namespace firebase {
namespace app {
namespace secure {
namespace {

using ::testing::IsEmpty;

// Upper bound for any single wait, in milliseconds.
const int kWaitMs = 10000;

// Exactly the text LoadFailedMessage() builds for the key "demo".
const char kLoadFailed[] =
    "Failed to read user data for app (demo).  This could happen if the "
    "current user doesn't have access to the keystore, the keystore has been "
    "corrupted or the app intentionally deleted the stored data.";

// Waits until `future` completes; false after kWaitMs.
bool Wait(const Future<void>& future) {
  // Shared so the callback stays valid if the wait times out before the future completes.
  auto done = std::make_shared<Semaphore>();
  future.AddOnCompletion([done](const Future<void>&) { done->Post(); });
  return done->TimedWait(kWaitMs);
}

// Keeps the store's thread busy inside a vault call of DeleteAllData()
// until Release(), so that tests can queue jobs behind it.
class Gate {
 public:
  explicit Gate(MemoryCredentialVault* vault) : vault_(vault) {
    vault_->SetHook(
        [this](MemoryCredentialVault::Operation operation, const std::string&) {
          // Only DeleteAllData() enumerates, so other jobs pass through the vault unblocked.
          if (operation != MemoryCredentialVault::kEnumerate) return;
          // Signals Close() that the scheduler thread is now inside the vault, then parks it there
          // until Release().
          entered_.Post();
          released_.Wait();
        });
  }
  // The hook captures this Gate, so it is removed before the Gate goes.
  ~Gate() { vault_->SetHook(nullptr); }

  // Blocks the store's thread in `manager`'s DeleteAllData().
  Future<void> Close(UserSecureManager* manager) {
    Future<void> blocker = manager->DeleteAllData();
    // Returns only once the thread is parked; jobs started after this are known to be queued
    // behind the blocker.
    EXPECT_TRUE(entered_.TimedWait(kWaitMs));
    return blocker;
  }
  void Release() { released_.Post(); }

 private:
  MemoryCredentialVault* vault_;
  Semaphore entered_;
  Semaphore released_;
};

class UserSecureManagerTest : public ::testing::Test {
 protected:
  // The vault is shared so that stores created by NewStore() for several managers see the same
  // records.
  UserSecureManagerTest()
      : vault_(std::make_shared<MemoryCredentialVault>()),
        manager_(std::make_unique<UserSecureManager>(NewStore())) {}

  std::unique_ptr<UserSecureInternal> NewStore(
      const std::string& app_id = "com.example") {
    // Records go under "<app_id>.firebase.auth/<key>[<chunk>]".
    return std::make_unique<UserSecureVaultInternal>("auth", app_id, vault_);
  }

  firebase::test::LogCapture log_;
  std::shared_ptr<MemoryCredentialVault> vault_;
  std::unique_ptr<UserSecureManager> manager_;
};

TEST_F(UserSecureManagerTest, SaveLoadDelete) {
  std::string record;
  // 4500 bytes become a Base64 record of about 6000 characters, exercising records longer than a
  // single short credential blob.
  UserSecureManager::BinaryToAscii(std::string(4500, '\x7f'), &record);
  Future<void> saved = manager_->SaveUserData("demo", record);
  ASSERT_TRUE(Wait(saved));
  EXPECT_EQ(saved.error(), kUserSecureErrorNone);

  Future<std::string> loaded = manager_->LoadUserData("demo");
  ASSERT_TRUE(Wait(loaded));
  EXPECT_EQ(loaded.error(), kUserSecureErrorNone);
  EXPECT_STREQ(loaded.error_message(), "");
  EXPECT_EQ(*loaded.result(), record);

  ASSERT_TRUE(Wait(manager_->DeleteUserData("demo")));
  loaded = manager_->LoadUserData("demo");
  ASSERT_TRUE(Wait(loaded));
  EXPECT_EQ(loaded.error(), kUserSecureErrorLoadFailed);
  EXPECT_STREQ(loaded.error_message(), kLoadFailed);
  EXPECT_EQ(*loaded.result(), "");
  // The stored record must never appear in the log.
  EXPECT_FALSE(log_.ContainsFragment(record.substr(1, 40)));
}

// Store failures are only logged: save and delete still succeed, a load
// reports that nothing could be read.
TEST_F(UserSecureManagerTest, StoreFailuresCompleteTheFutures) {
  for (auto operation :
       {MemoryCredentialVault::kRead, MemoryCredentialVault::kWrite,
        MemoryCredentialVault::kDelete, MemoryCredentialVault::kEnumerate}) {
    // Every vault operation fails with kVaultErrorNoLogonSession.
    vault_->InjectFailure(operation, kVaultErrorNoLogonSession, 0, -1);
  }
  Future<void> saved = manager_->SaveUserData("demo", "#QUJD");
  Future<void> deleted = manager_->DeleteUserData("demo");
  Future<void> deleted_all = manager_->DeleteAllData();
  Future<std::string> loaded = manager_->LoadUserData("demo");
  for (const Future<void>* future : {&saved, &deleted, &deleted_all}) {
    ASSERT_TRUE(Wait(*future));
    EXPECT_EQ(future->error(), kUserSecureErrorNone);
  }
  ASSERT_TRUE(Wait(loaded));
  EXPECT_EQ(loaded.error(), kUserSecureErrorLoadFailed);
  EXPECT_STREQ(loaded.error_message(), kLoadFailed);
  // One warning per job: the save reports its first chunk write (the read of the previous record
  // is not reported), the delete reports chunk [0], DeleteAllData reports the enumeration, and the
  // load reports chunk [0].
  EXPECT_EQ(log_.messages(kLogLevelWarning).size(), 4u);
}

TEST_F(UserSecureManagerTest, LaterJobDropsAnUnstartedOneOfTheSameKind) {
  ASSERT_TRUE(Wait(manager_->SaveUserData("demo", "#QUJD")));
  // A second manager in another namespace provides the blocker, so the gate does not hold a job of
  // the manager under test.
  UserSecureManager elsewhere(NewStore("com.example.elsewhere"));
  Gate gate(vault_.get());
  Future<void> blocker = gate.Close(&elsewhere);

  Future<std::string> first = manager_->LoadUserData("demo");
  Future<void> save = manager_->SaveUserData("other", "#QUI");
  // Replaces `first`, which is still queued, so `first` is cancelled.
  Future<std::string> second = manager_->LoadUserData("demo");
  // Counted after queuing and before release, so only reads made by jobs that actually run are
  // counted.
  int reads_before = vault_->calls(MemoryCredentialVault::kRead);
  gate.Release();

  ASSERT_TRUE(Wait(second));
  EXPECT_EQ(*second.result(), "#QUJD");
  // Another kind is not dropped; a job started after both has run too.
  ASSERT_TRUE(Wait(save));
  // This job is queued after the others, so its completion shows every earlier job has had its
  // turn.
  ASSERT_TRUE(Wait(manager_->DeleteUserData("nothing")));
  // The dropped load never completes.
  EXPECT_EQ(first.status(), kFutureStatusPending);
  // One load (two chunk reads: [0] and the missing [1]) and the save's
  // read of the previous "other" record (absent: one read).
  EXPECT_EQ(vault_->calls(MemoryCredentialVault::kRead) - reads_before, 3);
  EXPECT_EQ(blocker.status(), kFutureStatusComplete);
}

// A completion callback on the store's thread may start the next job of
// the same kind: the previous one has begun, so nothing waits for it.
TEST_F(UserSecureManagerTest, CallbackStartsNextJobOfItsKind) {
  Gate gate(vault_.get());
  Future<void> blocker = gate.Close(manager_.get());
  auto done = std::make_shared<Semaphore>();
  Future<void> second;
  // This save is queued behind the blocker; its completion callback runs on the scheduler thread
  // and starts another save while the first save's job is still the latest of its kind.
  manager_->SaveUserData("demo", "#QQ").OnCompletion([&](const Future<void>&) {
    second = manager_->SaveUserData("demo", "#QUI");
    second.OnCompletion([done](const Future<void>&) { done->Post(); });
  });
  gate.Release();
  ASSERT_TRUE(done->TimedWait(kWaitMs));
  Future<std::string> loaded = manager_->LoadUserData("demo");
  ASSERT_TRUE(Wait(loaded));
  // Proves that the save started from inside the callback ran after the first one.
  EXPECT_EQ(*loaded.result(), "#QUI");
}

TEST_F(UserSecureManagerTest, QueuedJobsOfADestroyedManagerNeverRun) {
  // Same namespace as manager_, so both see the same records; `other` keeps the scheduler alive
  // after manager_ goes.
  auto other = std::make_unique<UserSecureManager>(NewStore());
  Gate gate(vault_.get());
  Future<void> blocker = gate.Close(other.get());
  Future<void> dropped = manager_->SaveUserData("dropped", "#QUJD");
  Future<void> kept = other->SaveUserData("kept", "#QUJD");
  // Cancels `dropped` while it is still queued behind the blocker.
  manager_.reset();
  gate.Release();

  ASSERT_TRUE(Wait(kept));
  EXPECT_THAT(vault_->target_names(),
              ::testing::ElementsAre("com.example.firebase.auth/kept[0]"));
  // The destroyed manager's futures read as invalid.
  EXPECT_EQ(dropped.status(), kFutureStatusInvalid);
}

// The store must not go while its job runs (AddressSanitizer would see the
// job use it after it was freed).
TEST_F(UserSecureManagerTest, DestructionWaitsForTheRunningJob) {
  // Keeps the shared scheduler alive, so the wait exercised is the destructor's wait for the
  // running job, not the scheduler's shutdown.
  auto other = std::make_unique<UserSecureManager>(NewStore());
  Gate gate(vault_.get());
  Future<void> blocker = gate.Close(manager_.get());
  std::atomic<bool> destroyed(false);
  std::thread destroy([&] {
    manager_.reset();
    destroyed = true;
  });
  // Gives the destroying thread time to reach the wait; the check below cannot prove it is
  // blocked, only catch a destructor that does not wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(destroyed);
  gate.Release();
  destroy.join();
  // The shared scheduler still works after a manager was destroyed mid-job.
  ASSERT_TRUE(Wait(other->DeleteUserData("demo")));
}

// The shared scheduler goes with the last manager and comes back with the
// next one.
TEST_F(UserSecureManagerTest, SchedulerOutlivesAllButTheLastManager) {
  for (int round = 0; round < 2; ++round) {
    // Created before manager_ is reset, so the scheduler survives the hand-over.
    auto second = std::make_unique<UserSecureManager>(NewStore());
    manager_.reset();
    ASSERT_TRUE(Wait(second->SaveUserData("demo", "#QUJD")));
    // The last manager goes, which deletes the scheduler; the next line creates a new one.
    second.reset();
    manager_ = std::make_unique<UserSecureManager>(NewStore());
    Future<std::string> loaded = manager_->LoadUserData("demo");
    ASSERT_TRUE(Wait(loaded));
    // The record persists in the shared vault across schedulers.
    EXPECT_EQ(*loaded.result(), "#QUJD");
  }
}

TEST_F(UserSecureManagerTest, OperationsFromManyThreads) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Saves, loads and deletes race from four threads, dropping each other's unstarted jobs; their
    // futures are not checked.
    threads.emplace_back([this, t] {
      for (int i = 0; i < 50; ++i) {
        std::string key = "app" + std::to_string(t);
        manager_->SaveUserData(key, "#QUJD");
        manager_->LoadUserData(key);
        if (i % 10 == 0) manager_->DeleteUserData(key);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Queued after everything the threads started, so the load below sees this record.
  ASSERT_TRUE(Wait(manager_->SaveUserData("demo", "#QUI")));
  Future<std::string> loaded = manager_->LoadUserData("demo");
  ASSERT_TRUE(Wait(loaded));
  EXPECT_EQ(*loaded.result(), "#QUI");
}

TEST(UserSecureEncodingTest, AsciiToBinary) {
  struct Case {
    std::string encoded;
    bool ok;
    std::string decoded;
  };
  const Case kCases[] = {
      {"$414243", true, "ABC"},
      {"$4a4B", true, "JK"},
      {"$", true, ""},
      {"$41424", false, ""},  // Even total length: half a pair.
      {"$4g", false, ""},
      {"#QUJD", true, "ABC"},
      {"#QUI", true, "AB"},
      {"#QUI=", true, "AB"},
      {"#_w", true, "\xff"},
      {"#/w", true, "\xff"},
      {"#", true, ""},
      {"#Q", false, ""},
      {"#QU*D", false, ""},
      {"QUJD", false, ""},
      {"", false, ""},
      {std::string("$00ff", 5), true, std::string("\0\xff", 2)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.encoded);
    // Pre-filled so that each case also checks that `decoded` is overwritten or cleared.
    std::string decoded = "left over";
    EXPECT_EQ(UserSecureManager::AsciiToBinary(c.encoded, &decoded), c.ok);
    EXPECT_EQ(decoded, c.decoded);
  }
}

TEST(UserSecureEncodingTest, BinaryToAscii) {
  std::string encoded;
  UserSecureManager::BinaryToAscii("AB", &encoded);
  EXPECT_EQ(encoded, "#QUI");
  UserSecureManager::BinaryToAscii("", &encoded);
  EXPECT_EQ(encoded, "#");

  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  // Sizes 1, 2 and 3 cover each remainder of a 3-byte Base64 group; 255 and 256 include every byte
  // value.
  for (size_t size : {1u, 2u, 3u, 255u, 256u}) {
    std::string decoded;
    UserSecureManager::BinaryToAscii(bytes.substr(0, size), &encoded);
    ASSERT_TRUE(UserSecureManager::AsciiToBinary(encoded, &decoded));
    EXPECT_EQ(decoded, bytes.substr(0, size));
  }
}

TEST(UserSecureEncodingTest, NullOutputsAreReported) {
  firebase::test::LogCapture log;
  UserSecureManager::BinaryToAscii("AB", nullptr);
  EXPECT_FALSE(UserSecureManager::AsciiToBinary("#QUI", nullptr));
  // FIREBASE_ASSERT logs the failed expression at kLogLevelAssert.
  EXPECT_TRUE(log.Contains(kLogLevelAssert, "encoded != nullptr"));
  EXPECT_TRUE(log.Contains(kLogLevelAssert, "decoded != nullptr"));
}

}  // namespace
}  // namespace secure
}  // namespace app
}  // namespace firebase
