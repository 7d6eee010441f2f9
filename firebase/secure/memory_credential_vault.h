#ifndef FIREBASE_SECURE_MEMORY_CREDENTIAL_VAULT_H_
#define FIREBASE_SECURE_MEMORY_CREDENTIAL_VAULT_H_

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "firebase/base/mutex.h"
#include "firebase/secure/credential_vault.h"

namespace firebase {
namespace app {
namespace secure {

// A vault in memory, for tests: it enforces the Credential Manager's limits
// and answers its codes, and chosen calls can be made to fail with chosen
// codes ("the 2nd write fails with 1312").
//
// Thread-safety: every operation may be called from any thread. The hook
// runs without the vault's lock held, so it may block or inspect the vault.
class MemoryCredentialVault : public CredentialVault {
 public:
  enum Operation { kRead, kWrite, kDelete, kEnumerate };

  // Runs at the start of every call, before any injected failure applies.
  typedef std::function<void(Operation operation,
                             const std::string& target_name)>
      Hook;

  MemoryCredentialVault();
  ~MemoryCredentialVault() override;

  // After `after` further calls of `operation`, the next `times` calls fail
  // with `status` and change nothing; a negative `times` fails every call
  // from then on. Rules add up; the first one due decides a call.
  void InjectFailure(Operation operation, VaultStatus status, int after = 0,
                     int times = 1);
  void ClearFailures();
  void SetHook(Hook hook);

  // What the vault holds, ordered by name.
  std::vector<Credential> credentials() const;
  std::vector<std::string> target_names() const;
  // Calls of `operation` so far, failed ones included.
  int calls(Operation operation) const;

  // CredentialVault.
  VaultStatus Read(const std::string& target_name, uint32_t type,
                   std::string* blob) override;
  VaultStatus Write(const Credential& credential) override;
  VaultStatus Delete(const std::string& target_name, uint32_t type) override;
  VaultStatus Enumerate(const std::string& filter,
                        std::vector<CredentialInfo>* found) override;

 private:
  struct FailureRule {
    Operation operation;
    VaultStatus status;
    int after;
    int times;
  };
  typedef std::pair<std::string, uint32_t> Key;

  // Runs the hook, counts the call and applies the failure rules:
  // kVaultSuccess when the call may go ahead.
  VaultStatus BeginCall(Operation operation, const std::string& target_name);

  mutable Mutex mutex_;
  std::map<Key, Credential> credentials_;
  std::vector<FailureRule> rules_;
  int calls_[kEnumerate + 1];
  Hook hook_;
};

}  // namespace secure
}  // namespace app
}  // namespace firebase

#endif  // FIREBASE_SECURE_MEMORY_CREDENTIAL_VAULT_H_
