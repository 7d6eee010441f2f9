// The secure store on the real Windows Credential Manager (under Wine in
// CI, in a throw-away prefix). What the store wrote is read back with the
// Credential Manager's own calls, not through the vault.
#include <windows.h>
// wincred.h needs windows.h first.
#include <gtest/gtest.h>
#include <wincred.h>

#include <memory>
#include <string>
#include <vector>

#include "firebase/secure/credential_vault.h"
#include "firebase/secure/user_secure_vault_internal.h"
#include "testing/log_capture.h"

namespace firebase {
namespace app {
namespace secure {
namespace {

// Bytes 0..255 over and over: NUL and high bytes included.
std::string Record(size_t size, int seed) {
  std::string record(size, '\0');
  // The seed shifts the start, so two records of the same size differ.
  for (size_t i = 0; i < size; ++i) record[i] = static_cast<char>(i + seed);
  return record;
}

// What CredReadA gave for one name; when the read fails, only error is set.
struct Stored {
  DWORD error = ERROR_SUCCESS;
  DWORD type = 0;
  DWORD persist = 0;
  std::string comment;
  std::string blob;
};

Stored ReadDirectly(const std::string& target) {
  Stored stored;
  PCREDENTIALA found = nullptr;
  // Always the generic type, the type the store writes.
  if (!CredReadA(target.c_str(), CRED_TYPE_GENERIC, 0, &found)) {
    stored.error = GetLastError();
    return stored;
  }
  stored.type = found->Type;
  stored.persist = found->Persist;
  if (found->Comment != nullptr) stored.comment = found->Comment;
  stored.blob.assign(reinterpret_cast<const char*>(found->CredentialBlob),
                     found->CredentialBlobSize);
  CredFree(found);
  return stored;
}

class CredentialManagerTest : public ::testing::Test {
 protected:
  // The app id holds the test's name, so each test's credentials are kept apart from the others'.
  CredentialManagerTest()
      : app_id_(
            std::string("org.marrowstanza.wine.") +
            ::testing::UnitTest::GetInstance()->current_test_info()->name()),
        store_("auth", app_id_, CreatePlatformCredentialVault()) {}
  // Runs even when an assertion ended the test early, so the store's credentials never outlive the
  // test.
  ~CredentialManagerTest() override { store_.DeleteAllData(); }

  // The store's name for a chunk, for example app id + ".firebase.auth/demo[1]" for chunk 1 of key
  // "demo".
  std::string Target(const std::string& key, int chunk) {
    return store_.TargetName(key, chunk);
  }

  // Declared before store_, so it is built first and captures everything the store logs.
  firebase::test::LogCapture log_;
  std::string app_id_;
  UserSecureVaultInternal store_;
};

TEST_F(CredentialManagerTest, RecordIsSplitIntoGenericCredentials) {
  const std::string record = Record(6000, 7);
  store_.SaveUserData("demo", record);

  // 6000 bytes become 2560 + 2560 + 880: chunks are filled to 2560 bytes and the remainder goes
  // last.
  const size_t sizes[] = {2560, 2560, 880};
  std::string joined;
  for (int chunk = 0; chunk < 3; ++chunk) {
    SCOPED_TRACE(chunk);
    const std::string target = Target("demo", chunk);
    EXPECT_EQ(target,
              app_id_ + ".firebase.auth/demo[" + std::to_string(chunk) + "]");
    Stored stored = ReadDirectly(target);
    ASSERT_EQ(stored.error, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(stored.type, static_cast<DWORD>(CRED_TYPE_GENERIC));
    EXPECT_EQ(stored.persist, static_cast<DWORD>(CRED_PERSIST_LOCAL_MACHINE));
    EXPECT_EQ(stored.comment, "Firebase auth persistent data for " + target);
    EXPECT_EQ(stored.blob.size(), sizes[chunk]);
    joined += stored.blob;
  }
  EXPECT_EQ(joined, record);
  // Three chunks hold the whole record, so a fourth must not exist.
  EXPECT_EQ(ReadDirectly(Target("demo", 3)).error,
            static_cast<DWORD>(ERROR_NOT_FOUND));
  EXPECT_EQ(store_.LoadUserData("demo"), record);
}

TEST_F(CredentialManagerTest, ShorterRecordLeavesNoStaleChunk) {
  store_.SaveUserData("demo", Record(6000, 1));
  const std::string shorter = Record(100, 2);
  // The 100-byte save fits in one chunk, so chunks 1 and 2 of the earlier 6000-byte record must be
  // deleted.
  store_.SaveUserData("demo", shorter);

  EXPECT_EQ(ReadDirectly(Target("demo", 0)).blob, shorter);
  for (int chunk : {1, 2}) {
    EXPECT_EQ(ReadDirectly(Target("demo", chunk)).error,
              static_cast<DWORD>(ERROR_NOT_FOUND))
        << chunk;
  }
  EXPECT_EQ(store_.LoadUserData("demo"), shorter);

  // A chunk left behind by someone else beyond a gap is not read: the
  // record ends at its first missing chunk.
  CREDENTIALA stale = {};
  // Chunk 2 is written while chunk 1 is absent, leaving a gap before it.
  std::string stale_target = Target("demo", 2);
  std::string stale_blob = "stale";
  stale.Type = CRED_TYPE_GENERIC;
  stale.TargetName = stale_target.data();
  stale.CredentialBlobSize = static_cast<DWORD>(stale_blob.size());
  stale.CredentialBlob = reinterpret_cast<LPBYTE>(stale_blob.data());
  stale.Persist = CRED_PERSIST_LOCAL_MACHINE;
  ASSERT_TRUE(CredWriteA(&stale, 0));
  // Loading stops at the missing chunk 1, so "stale" is never appended.
  EXPECT_EQ(store_.LoadUserData("demo"), shorter);
}

TEST_F(CredentialManagerTest, MissingCredentialsAnswerNotFound) {
  std::shared_ptr<CredentialVault> vault = CreatePlatformCredentialVault();
  const std::string missing = Target("nobody", 0);
  std::string blob;
  // A missing name answers not found for both reading and deleting.
  EXPECT_EQ(vault->Read(missing, kCredentialTypeGeneric, &blob),
            kVaultErrorNotFound);
  EXPECT_EQ(vault->Delete(missing, kCredentialTypeGeneric),
            kVaultErrorNotFound);
  std::vector<CredentialInfo> found;
  // With nothing stored under the namespace, Enumerate answers not found and clears found.
  EXPECT_EQ(vault->Enumerate(app_id_ + ".firebase.auth/*", &found),
            kVaultErrorNotFound);
  EXPECT_TRUE(found.empty());

  // The store treats them as an absent record, at debug level only.
  EXPECT_EQ(store_.LoadUserData("nobody"), "");
  // Deleting an absent key, and deleting all when nothing is stored, must log nothing above debug
  // level.
  store_.DeleteUserData("nobody");
  store_.DeleteAllData();
  EXPECT_TRUE(log_.Contains(
      kLogLevelDebug, "LoadUserData: Credential " + missing + " not found"));
  EXPECT_TRUE(log_.messages(kLogLevelWarning).empty());
  EXPECT_TRUE(log_.messages(kLogLevelAssert).empty());
}

TEST_F(CredentialManagerTest, DeleteAllDataKeepsOtherNamespaces) {
  // Names under app id + "-other" share this test's app id as text, but not app id +
  // ".firebase.auth/", so store_.DeleteAllData must leave them.
  UserSecureVaultInternal other("auth", app_id_ + "-other",
                                CreatePlatformCredentialVault());
  store_.SaveUserData("a", Record(3000, 3));
  store_.SaveUserData("b", "b");
  other.SaveUserData("a", "kept");

  store_.DeleteAllData();
  EXPECT_EQ(ReadDirectly(Target("a", 0)).error,
            static_cast<DWORD>(ERROR_NOT_FOUND));
  EXPECT_EQ(ReadDirectly(Target("a", 1)).error,
            static_cast<DWORD>(ERROR_NOT_FOUND));
  EXPECT_EQ(ReadDirectly(Target("b", 0)).error,
            static_cast<DWORD>(ERROR_NOT_FOUND));
  EXPECT_EQ(other.LoadUserData("a"), "kept");
  // The fixture clears only store_, so this namespace is removed here.
  other.DeleteAllData();
}

TEST_F(CredentialManagerTest, VaultRefusesWhatIsBeyondTheLimits) {
  std::shared_ptr<CredentialVault> vault = CreatePlatformCredentialVault();
  Credential credential;
  credential.target_name = Target("big", 0);
  credential.blob.assign(kMaxCredentialBlobSize + 1, 'b');
  EXPECT_EQ(vault->Write(credential), kVaultErrorInvalidParameter);
  credential.blob = "x";
  credential.comment.assign(kMaxCommentLength + 1, 'c');
  EXPECT_EQ(vault->Write(credential), kVaultErrorInvalidParameter);
  // Neither refused write reached the Credential Manager.
  EXPECT_EQ(ReadDirectly(credential.target_name).error,
            static_cast<DWORD>(ERROR_NOT_FOUND));
}

}  // namespace
}  // namespace secure
}  // namespace app
}  // namespace firebase
