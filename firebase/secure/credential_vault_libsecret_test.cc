// The platform vault against a real credential store: on Linux the private
// Secret Service that scripts/with-test-services starts. Never run against
// a developer's own store.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "firebase/secure/credential_vault.h"
#include "firebase/secure/user_secure_vault_internal.h"
#include "testing/log_capture.h"
#include "testing/test_services.h"

// The process environment, handed to posix_spawn so the spawned shell and secret-tool inherit this
// test's environment, and with it the same Secret Service the vault talks to.
extern char** environ;

namespace firebase {
namespace app {
namespace secure {
namespace {

using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Each test works on the platform vault under its own name prefix, and on tear-down removes every
// credential whose name starts with that prefix.
class CredentialVaultKeyringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here leaves vault_ null, which is why TearDown checks it before cleaning up.
    if (!firebase::test::PrivateKeyringAvailable()) {
      GTEST_SKIP() << "no private Secret Service (run under "
                      "scripts/with-test-services)";
    }
    vault_ = CreatePlatformCredentialVault();
    // Each test its own names, so that they never see each other's.
    prefix_ = std::string("org.marrowstanza.test.") +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }

  void TearDown() override {
    if (vault_ == nullptr) return;
    std::vector<CredentialInfo> found;
    vault_->Enumerate(prefix_ + "*", &found);
    for (const CredentialInfo& credential : found) {
      vault_->Delete(credential.target_name, credential.type);
    }
  }

  // The type is left at its default, which the tests expect to read back as
  // kCredentialTypeGeneric.
  Credential Make(const std::string& name, const std::string& blob) {
    Credential credential;
    credential.target_name = prefix_ + "/" + name;
    credential.comment = "Comment of " + name;
    credential.blob = blob;
    return credential;
  }

  // Shared, so that StoreKeepsChunkedRecords can hand this same vault to a
  // UserSecureVaultInternal.
  std::shared_ptr<CredentialVault> vault_;
  std::string prefix_;
};

TEST_F(CredentialVaultKeyringTest, WriteReadReplaceDelete) {
  // A blob of exactly the largest allowed size, with byte values cycling through all 256, so NUL
  // and high bytes must survive the round trip.
  std::string bytes(kMaxCredentialBlobSize, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i);
  Credential written = Make("one", bytes);
  ASSERT_EQ(vault_->Write(written), kVaultSuccess);
  std::string blob;
  ASSERT_EQ(vault_->Read(written.target_name, kCredentialTypeGeneric, &blob),
            kVaultSuccess);
  EXPECT_EQ(blob, bytes);

  // Writing the same name replaces the credential.
  ASSERT_EQ(vault_->Write(Make("one", "short")), kVaultSuccess);
  ASSERT_EQ(vault_->Read(written.target_name, kCredentialTypeGeneric, &blob),
            kVaultSuccess);
  EXPECT_EQ(blob, "short");
  std::vector<CredentialInfo> found;
  // Exactly one item after two writes shows that the second write replaced the item rather than
  // adding one, and the label comes back as the comment.
  ASSERT_EQ(vault_->Enumerate(prefix_ + "/*", &found), kVaultSuccess);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].target_name, written.target_name);
  EXPECT_EQ(found[0].type, kCredentialTypeGeneric);
  EXPECT_EQ(found[0].comment, written.comment);

  EXPECT_EQ(vault_->Delete(written.target_name, kCredentialTypeGeneric),
            kVaultSuccess);
  // Once removed, a second delete and a later read both answer not found.
  EXPECT_EQ(vault_->Delete(written.target_name, kCredentialTypeGeneric),
            kVaultErrorNotFound);
  EXPECT_EQ(vault_->Read(written.target_name, kCredentialTypeGeneric, &blob),
            kVaultErrorNotFound);
}

TEST_F(CredentialVaultKeyringTest, EnumerateMatchesNamesByPrefix) {
  ASSERT_EQ(vault_->Write(Make("a[0]", "1")), kVaultSuccess);
  ASSERT_EQ(vault_->Write(Make("b[0]", "2")), kVaultSuccess);
  Credential beside = Make("c[0]", "3");
  // This name shares the prefix as text but not prefix + "/", so the filter below must leave it
  // out.
  beside.target_name = prefix_ + "x/c[0]";
  ASSERT_EQ(vault_->Write(beside), kVaultSuccess);

  std::vector<CredentialInfo> found;
  ASSERT_EQ(vault_->Enumerate(prefix_ + "/*", &found), kVaultSuccess);
  std::vector<std::string> targets;
  for (const CredentialInfo& credential : found) {
    targets.push_back(credential.target_name);
  }
  EXPECT_THAT(targets,
              UnorderedElementsAre(prefix_ + "/a[0]", prefix_ + "/b[0]"));

  // A filter without a star is expected to match that one name, brackets and all.
  ASSERT_EQ(vault_->Enumerate(prefix_ + "/a[0]", &found), kVaultSuccess);
  EXPECT_EQ(found.size(), 1u);
  // No match answers not found and still leaves found cleared.
  EXPECT_EQ(vault_->Enumerate(prefix_ + "/none*", &found), kVaultErrorNotFound);
  EXPECT_THAT(found, IsEmpty());
}

// Another program stores and removes items of the same schema while a
// search reads what it found.
TEST_F(CredentialVaultKeyringTest,
       EnumerateWhileAnotherProgramChangesTheStore) {
  // system returns non-zero when the shell's command -v finds no secret-tool.
  if (system("command -v secret-tool >/dev/null") != 0) {
    GTEST_SKIP() << "secret-tool (libsecret-tools) is not installed";
  }
  ASSERT_EQ(vault_->Write(Make("mine[0]", "1")), kVaultSuccess);
  // An item of the vault's own schema, named under prefix + "-other/", so searches see it but
  // Enumerate's prefix match must drop it.
  const std::string item = "xdg:schema org.marrowstanza.Credential target '" +
                           prefix_ + "-other/$i' type 1";
  // An endless shell loop that stores and clears that item, so items appear and vanish while
  // Enumerate searches.
  const std::string loop =
      "i=0; while :; do printf v | secret-tool store "
      "--label=churn " +
      item + "; secret-tool clear " + item + "; i=$((i+1)); done";
  const char* argv[] = {"sh", "-c", loop.c_str(), nullptr};
  pid_t churn;
  // posix_spawn answers 0 on success.
  ASSERT_EQ(posix_spawn(&churn, "/bin/sh", nullptr, nullptr,
                        const_cast<char**>(argv), environ),
            0);
  // Forty searches, each of which must still succeed and find only this test's one credential
  // while the store changes under them.
  for (int i = 0; i < 40; ++i) {
    std::vector<CredentialInfo> found;
    EXPECT_EQ(vault_->Enumerate(prefix_ + "/*", &found), kVaultSuccess) << i;
    EXPECT_EQ(found.size(), 1u);
  }
  // The loop never ends on its own, so it is killed, and waitpid reaps it so no zombie is left.
  kill(churn, SIGKILL);
  waitpid(churn, nullptr, 0);
}

TEST_F(CredentialVaultKeyringTest, RefusesWhatTheCredentialManagerRefuses) {
  // kMaxTargetNameLength characters plus the prefix and slash go over the name limit; the comment
  // and blob below are one over theirs.
  Credential credential = Make(std::string(kMaxTargetNameLength, 'n'), "x");
  EXPECT_EQ(vault_->Write(credential), kVaultErrorInvalidParameter);
  credential = Make("comment", "x");
  credential.comment.assign(kMaxCommentLength + 1, 'c');
  EXPECT_EQ(vault_->Write(credential), kVaultErrorInvalidParameter);
  credential = Make("blob", std::string(kMaxCredentialBlobSize + 1, 'b'));
  EXPECT_EQ(vault_->Write(credential), kVaultErrorInvalidParameter);
}

// The store's namespace is prefix_, so its names start with the prefix and TearDown finds them
// too.
TEST_F(CredentialVaultKeyringTest, StoreKeepsChunkedRecords) {
  firebase::test::LogCapture log;
  UserSecureVaultInternal store("auth", prefix_, vault_);
  // 6000 bytes, which the store splits over several credentials.
  std::string record(6000, '\0');
  for (size_t i = 0; i < record.size(); ++i) {
    record[i] = static_cast<char>('A' + i % 26);
  }
  store.SaveUserData("[DEFAULT]", record);
  EXPECT_EQ(store.LoadUserData("[DEFAULT]"), record);
  // The shorter save must drop the old later chunks, or the load would read them back after
  // "shorter".
  store.SaveUserData("[DEFAULT]", "shorter");
  EXPECT_EQ(store.LoadUserData("[DEFAULT]"), "shorter");
  store.SaveUserData("other", record);

  // Both keys must be gone afterwards, and the store must log no warning while doing all this.
  store.DeleteAllData();
  EXPECT_EQ(store.LoadUserData("[DEFAULT]"), "");
  EXPECT_EQ(store.LoadUserData("other"), "");
  EXPECT_THAT(log.messages(kLogLevelWarning), IsEmpty());
}

}  // namespace
}  // namespace secure
}  // namespace app
}  // namespace firebase
