// The signed-in user's everyday costs: GetToken(false) while the token is
// fresh (no exchange: the future completes on the caller's thread), saving
// and loading a user with three provider records the way persistence does
// (serialise, encode, store, load, decode, verify, read) in memory and on
// the Secret Service (run under scripts/with-test-services; skipped
// otherwise), and the resident memory of a process with one signed-in user
// and the token refresher running.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "firebase/auth/auth.h"
#include "firebase/auth/persisted_user.h"
#include "firebase/auth/user_data.h"
#include "firebase/base/log.h"
#include "firebase/base/semaphore.h"
#include "firebase/secure/credential_vault.h"
#include "firebase/secure/memory_credential_vault.h"
#include "firebase/secure/user_secure_manager.h"
#include "firebase/secure/user_secure_vault_internal.h"
#include "testing/fake_auth_session.h"
#include "testing/test_services.h"

namespace firebase {
namespace auth {
namespace {

using app::secure::CredentialVault;
using app::secure::UserSecureManager;
using app::secure::UserSecureVaultInternal;

// A token of the size the service hands out.
std::string Token() {
  return "eyJhbGciOiJSUzI1NiJ9." + std::string(800, 't') + ".sig";
}

// Resident memory of this process in kilobytes, 0 when unknown.
long ResidentKb() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof(line), status) != nullptr) {
    if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::atol(line + 6);
  }
  std::fclose(status);
  return kb;
}

class TokenListener : public IdTokenListener {
 public:
  void OnIdTokenChanged(Auth*) override {}
};

// One signed-in user with a fresh token; the ID token listener starts the
// refresher. Made once: the resident-memory figure is of this state.
firebase::test::FakeAuthSession& Session() {
  static firebase::test::FakeAuthSession* session = [] {
    SetLogLevel(kLogLevelWarning);
    auto* s = new firebase::test::FakeAuthSession("bench");
    s->SignIn("bench-uid", Token(), "bench@example.com");
    static TokenListener listener;
    s->auth()->AddIdTokenListener(&listener);
    return s;
  }();
  return *session;
}

void BM_GetTokenFresh(benchmark::State& state) {
  // The process before the app, its Auth and the user exist.
  static const long baseline_kb = ResidentKb();
  User user = Session().auth()->current_user();
  state.counters["process_rss_kb"] = static_cast<double>(ResidentKb());
  state.counters["session_rss_kb"] =
      static_cast<double>(ResidentKb() - baseline_kb);
  for (auto _ : state) {
    Future<std::string> token = user.GetToken(false);
    if (token.status() != kFutureStatusComplete) {
      state.SkipWithError("a fresh token did not complete at once");
      break;
    }
    benchmark::DoNotOptimize(token.result());
  }
}
BENCHMARK(BM_GetTokenFresh);

// A user with e-mail, Google and GitHub records.
void ThreeProviderUser(UserData* user, std::vector<UserInfoData>* providers) {
  user->uid = "bench-uid-0123456789abcdef";
  user->email = "ada@example.com";
  user->display_name = "Ada Lovelace";
  user->photo_url = "https://example.com/photos/ada.png";
  user->provider_id = "Firebase";
  user->is_email_verified = true;
  user->id_token = Token();
  user->refresh_token = std::string(300, 'r');
  user->access_token = user->id_token;
  user->access_token_expiration_date = 1800000000;
  user->has_email_password_credential = true;
  user->last_sign_in_timestamp = 1765000000000;
  user->creation_timestamp = 1700000000000;
  for (const char* id : {"password", "google.com", "github.com"}) {
    UserInfoData info;
    info.uid = std::string(id) + "-1234567890";
    info.email = user->email;
    info.display_name = user->display_name;
    info.photo_url = user->photo_url;
    info.provider_id = id;
    providers->push_back(info);
  }
}

void SaveLoad(benchmark::State& state, std::shared_ptr<CredentialVault> vault) {
  UserSecureManager manager(std::make_unique<UserSecureVaultInternal>(
      "auth", "org.marrowstanza.bench", vault));
  UserData user;
  std::vector<UserInfoData> providers;
  ThreeProviderUser(&user, &providers);
  size_t stored_size = 0;
  for (auto _ : state) {
    std::string text;
    UserSecureManager::BinaryToAscii(SerializePersistedUser(user, providers),
                                     &text);
    stored_size = text.size();
    manager.SaveUserData("bench", text);
    Future<std::string> loaded = manager.LoadUserData("bench");
    auto done = std::make_shared<Semaphore>();
    loaded.OnCompletion([done](const Future<std::string>&) { done->Post(); });
    done->Wait();
    std::string bytes;
    UserData back;
    std::vector<UserInfoData> back_providers;
    if (loaded.result() == nullptr ||
        !UserSecureManager::AsciiToBinary(*loaded.result(), &bytes) ||
        ParsePersistedUser(bytes, &back, &back_providers) !=
            PersistedUserStatus::kOk ||
        back.uid != user.uid || back_providers.size() != 3) {
      state.SkipWithError("the user did not load back");
      break;
    }
  }
  manager.DeleteAllData();
  state.counters["stored_bytes"] = static_cast<double>(stored_size);
}

void BM_SaveLoadUserInMemory(benchmark::State& state) {
  SaveLoad(state, std::make_shared<app::secure::MemoryCredentialVault>());
}
BENCHMARK(BM_SaveLoadUserInMemory)->UseRealTime();

void BM_SaveLoadUserSecretService(benchmark::State& state) {
  if (!firebase::test::PrivateKeyringAvailable()) {
    state.SkipWithError(
        "no private Secret Service: run under "
        "scripts/with-test-services");
    return;
  }
  SaveLoad(state, std::shared_ptr<CredentialVault>(
                      app::secure::CreatePlatformCredentialVault()));
}
BENCHMARK(BM_SaveLoadUserSecretService)->UseRealTime();

}  // namespace
}  // namespace auth
}  // namespace firebase
