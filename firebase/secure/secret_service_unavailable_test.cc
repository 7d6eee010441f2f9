// Without a Secret Service to reach, the store fails the way it fails on
// Windows without a logon session: logged, futures complete, nothing kept.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "firebase/base/semaphore.h"
#include "firebase/secure/credential_vault.h"
#include "firebase/secure/user_secure_manager.h"
#include "testing/log_capture.h"

namespace firebase {
namespace app {
namespace secure {
namespace {

class SecretServiceUnavailableTest : public ::testing::Test {
 protected:
  // Before anything in the process talks to a bus: a session bus address
  // that leads nowhere.
  static void SetUpTestSuite() {
    setenv("DBUS_SESSION_BUS_ADDRESS",
           "unix:path=/nonexistent/marrowstanza-test-bus", 1);
  }
};

TEST_F(SecretServiceUnavailableTest, VaultReportsNoLogonSession) {
  firebase::test::LogCapture log;
  std::unique_ptr<CredentialVault> vault = CreatePlatformCredentialVault();
  Credential credential;
  credential.target_name = "org.marrowstanza.test/none[0]";
  credential.blob = "x";
  EXPECT_EQ(vault->Write(credential), kVaultErrorNoLogonSession);
  std::string blob;
  EXPECT_EQ(vault->Read(credential.target_name, kCredentialTypeGeneric, &blob),
            kVaultErrorNoLogonSession);
  EXPECT_EQ(vault->Delete(credential.target_name, kCredentialTypeGeneric),
            kVaultErrorNoLogonSession);
  std::vector<CredentialInfo> found;
  EXPECT_EQ(vault->Enumerate("org.marrowstanza.test/*", &found),
            kVaultErrorNoLogonSession);
}

TEST_F(SecretServiceUnavailableTest, UserIsSimplyNotRemembered) {
  firebase::test::LogCapture log;
  UserSecureManager manager("auth", "com.example.nokeyring");
  Future<void> saved = manager.SaveUserData("[DEFAULT]", "#QUJD");
  Future<std::string> loaded = manager.LoadUserData("[DEFAULT]");
  auto done = std::make_shared<Semaphore>();
  loaded.OnCompletion([done](const Future<std::string>&) { done->Post(); });
  ASSERT_TRUE(done->TimedWait(30000));

  EXPECT_EQ(saved.status(), kFutureStatusComplete);
  EXPECT_EQ(saved.error(), kUserSecureErrorNone);
  EXPECT_EQ(loaded.error(), kUserSecureErrorLoadFailed);
  EXPECT_EQ(*loaded.result(), "");
  const std::string target = "com.example.nokeyring.firebase.auth/[DEFAULT][0]";
  EXPECT_TRUE(
      log.Contains(kLogLevelWarning,
                   "SaveUserData: No logon session for credential " + target));
  EXPECT_TRUE(
      log.Contains(kLogLevelWarning,
                   "LoadUserData: No logon session for credential " + target));
}

}  // namespace
}  // namespace secure
}  // namespace app
}  // namespace firebase
