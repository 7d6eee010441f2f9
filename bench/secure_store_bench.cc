// Saving and loading a user record of about 4 KB (two credentials) through
// the secure store's manager: in memory, which shows the cost of the
// manager, its scheduler thread and the chunking, and on the Secret Service
// (run under scripts/with-test-services; skipped otherwise).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "firebase/base/semaphore.h"
#include "firebase/secure/credential_vault.h"
#include "firebase/secure/memory_credential_vault.h"
#include "firebase/secure/user_secure_manager.h"
#include "firebase/secure/user_secure_vault_internal.h"
#include "testing/test_services.h"

namespace firebase {
namespace app {
namespace secure {
namespace {

// About 4 KB of text, as the persisted user with a few providers becomes.
std::string Record() {
  std::string bytes(3000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>(i * 131 + 7);
  }
  std::string text;
  UserSecureManager::BinaryToAscii(bytes, &text);
  return text;
}

void SaveLoad(benchmark::State& state, std::shared_ptr<CredentialVault> vault) {
  UserSecureManager manager(std::make_unique<UserSecureVaultInternal>(
      "auth", "org.marrowstanza.bench", vault));
  const std::string record = Record();
  for (auto _ : state) {
    manager.SaveUserData("[DEFAULT]", record);
    Future<std::string> loaded = manager.LoadUserData("[DEFAULT]");
    auto done = std::make_shared<Semaphore>();
    loaded.OnCompletion([done](const Future<std::string>&) { done->Post(); });
    done->Wait();
    if (loaded.result() == nullptr || *loaded.result() != record) {
      state.SkipWithError("the record did not load back");
      break;
    }
  }
  manager.DeleteAllData();
  state.SetBytesProcessed(state.iterations() * record.size() * 2);
}

void BM_SaveLoadInMemory(benchmark::State& state) {
  SaveLoad(state, std::make_shared<MemoryCredentialVault>());
}
BENCHMARK(BM_SaveLoadInMemory)->UseRealTime();

void BM_SaveLoadSecretService(benchmark::State& state) {
  if (!firebase::test::PrivateKeyringAvailable()) {
    state.SkipWithError(
        "no private Secret Service: run under "
        "scripts/with-test-services");
    return;
  }
  SaveLoad(state,
           std::shared_ptr<CredentialVault>(CreatePlatformCredentialVault()));
}
BENCHMARK(BM_SaveLoadSecretService)->UseRealTime();

// The text encoding of the same record, both ways.
void BM_EncodeDecode(benchmark::State& state) {
  const std::string text = Record();
  std::string bytes, again;
  for (auto _ : state) {
    UserSecureManager::AsciiToBinary(text, &bytes);
    UserSecureManager::BinaryToAscii(bytes, &again);
    benchmark::DoNotOptimize(again);
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_EncodeDecode);

}  // namespace
}  // namespace secure
}  // namespace app
}  // namespace firebase
