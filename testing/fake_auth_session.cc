/*
 * Wraps an App and its Auth for tests. The Auth talks to a FakeAuthService on the loopback address
 * and keeps its stored user in a MemoryUserStore, whose vault reads wait at a semaphore gate.
 * CreateAuth installs the gate and the vault hook, so SetVaultHook must come first to take effect.
 * StoredText and StoredUser flush pending persistence before they read the store.
 */
#include "testing/fake_auth_session.h"

#include <cstdlib>
#include <utility>

#include "firebase/auth/persisted_user.h"
#include "firebase/auth/user_persistence.h"
#include "testing/auth_worker.h"
#include "testing/future_wait.h"
#include "testing/test_apps.h"

namespace firebase {
namespace test {

FakeAuthSession::FakeAuthSession(const std::string& app_name)
    : FakeAuthSession(app_name, RequiredAppOptions()) {}

FakeAuthSession::FakeAuthSession(const std::string& app_name,
                                 AppOptions options) {
  // Removed before the App and Auth exist, so the test's environment does not change their setup;
  // where requests go is chosen by UseEmulator in CreateAuth.
  unsetenv("USE_AUTH_EMULATOR");
  // Set to "test-key" whatever key `options` held.
  options.set_api_key("test-key");
  app_.reset(App::Create(options, app_name));
  CreateAuth();
}

FakeAuthSession::~FakeAuthSession() {
  // The Auth goes before the App it was created from.
  auth_.reset();
  app_.reset();
}

std::string FakeAuthSession::app_identifier() const {
  return auth::PersistenceAppIdentifier(app_->options());
}

void FakeAuthSession::CreateAuth(bool hold_load) {
  // Reading the stored user waits at the gate, which stays open once
  // opened.
  load_gate_ = std::make_shared<Semaphore>();
  // The hook captures this call's gate and the vault hook set so far, so a later SetVaultHook
  // affects only the next CreateAuth.
  store_.vault().SetHook([gate = load_gate_, hook = vault_hook_](
                             app::secure::MemoryCredentialVault::Operation op,
                             const std::string& target_name) {
    if (op == app::secure::MemoryCredentialVault::kRead) {
      // Wait then Post leaves the count unchanged, so each read blocks until the first ReleaseLoad
      // and every read after it passes.
      gate->Wait();
      gate->Post();
    }
    if (hook) hook(op, target_name);
  });
  auth_.reset(auth::Auth::GetAuth(app_.get()));
  auth_->UseEmulator("127.0.0.1", static_cast<uint32_t>(service_.port()));
  // With hold_load the gate stays shut and the first notification is not waited for.
  if (hold_load) return;
  ReleaseLoad();
  DrainAuthWorker(auth_.get());
}

void FakeAuthSession::SetVaultHook(
    app::secure::MemoryCredentialVault::Hook hook) {
  vault_hook_ = std::move(hook);
}

void FakeAuthSession::DeleteAuth() { auth_.reset(); }

Future<auth::AuthResult> FakeAuthSession::SignIn(const std::string& uid,
                                                 const std::string& id_token,
                                                 const std::string& email) {
  service_.ScriptSignIn(FakeAuthService::kVerifyPassword, uid, id_token, email);
  Future<auth::AuthResult> future =
      auth_->SignInWithEmailAndPassword("user@example.com", "password");
  WaitForFuture(future);
  return future;
}

auth::UserData FakeAuthSession::UserData() {
  auth::AuthData* data = auth_->auth_data();
  // user_data is read under the same mutex the Auth uses, and a null pointer yields an empty
  // UserData.
  MutexLock lock(data->future_impl.mutex());
  return data->user_data != nullptr ? *data->user_data : auth::UserData();
}

std::string FakeAuthSession::StoredText() {
  data()->auth_impl->user_data_persist->Flush();
  return store_.Load(app_identifier(), app_->name());
}

bool FakeAuthSession::StoredUser(auth::UserData* user,
                                 std::vector<auth::UserInfoData>* providers) {
  std::string bytes;
  if (!app::secure::UserSecureManager::AsciiToBinary(StoredText(), &bytes)) {
    return false;
  }
  std::vector<auth::UserInfoData> records;
  if (auth::ParsePersistedUser(bytes, user, &records) !=
      auth::PersistedUserStatus::kOk) {
    return false;
  }
  if (providers != nullptr) *providers = records;
  return true;
}

}  // namespace test
}  // namespace firebase
