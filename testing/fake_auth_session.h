#ifndef TESTING_FAKE_AUTH_SESSION_H_
#define TESTING_FAKE_AUTH_SESSION_H_

#include <memory>
#include <string>
#include <vector>

#include "firebase/app/app.h"
#include "firebase/auth/auth.h"
#include "firebase/auth/auth_data.h"
#include "firebase/base/semaphore.h"
#include "testing/fake_auth_service.h"
#include "testing/memory_user_store.h"

namespace firebase {
namespace test {

// An App ("test-key" as API key) with its Auth sending everything to a
// FakeAuthService and keeping its user in an in-memory vault: what the
// tests of the user's operations, token refresh and persistence share.
//
// Thread-safety: use from the test's thread.
class FakeAuthSession {
 public:
  // `options` without an API key get "test-key".
  explicit FakeAuthSession(const std::string& app_name);
  FakeAuthSession(const std::string& app_name, AppOptions options);
  ~FakeAuthSession();

  FakeAuthService& service() { return service_; }
  MemoryUserStore& store() { return store_; }
  App* app() { return app_.get(); }
  auth::Auth* auth() { return auth_.get(); }
  auth::AuthData* data() { return auth_->auth_data(); }
  // The identifier the app's user is stored under.
  std::string app_identifier() const;

  // Creates the Auth (after DeleteAuth: a new one, which loads the stored
  // user) and waits for its first notification. The load is held until
  // the Auth sends to the fake service, and with `hold_load` until
  // ReleaseLoad() (the first notification is then not waited for).
  void CreateAuth(bool hold_load = false);
  void ReleaseLoad() { load_gate_->Post(); }
  // Also runs `hook` at the start of every vault call, behind the load's
  // gate, from the next CreateAuth on.
  void SetVaultHook(app::secure::MemoryCredentialVault::Hook hook);
  void DeleteAuth();

  // Signs in `uid` with e-mail and password (the fake answers with
  // `id_token`, "refresh-" + id_token and `email`); waits for completion.
  Future<auth::AuthResult> SignIn(const std::string& uid,
                                  const std::string& id_token,
                                  const std::string& email = "");

  // A copy of the signed-in user's data (empty when nobody is).
  auth::UserData UserData();

  // The stored user, once the saves and deletes asked for so far have
  // reached the store; false when nothing (readable) is stored.
  bool StoredUser(auth::UserData* user,
                  std::vector<auth::UserInfoData>* providers = nullptr);
  // The stored text itself, after the same wait.
  std::string StoredText();

 private:
  MemoryUserStore store_;
  FakeAuthService service_;
  std::unique_ptr<App> app_;
  std::unique_ptr<auth::Auth> auth_;
  std::shared_ptr<Semaphore> load_gate_;
  app::secure::MemoryCredentialVault::Hook vault_hook_;
};

}  // namespace test
}  // namespace firebase

#endif  // TESTING_FAKE_AUTH_SESSION_H_
