/*
 * Keeps credentials in a map keyed by name and type under one mutex, and sends every vault call
 * through BeginCall, which runs the hook, counts the call and applies the injected failure rules
 * before any limit check or change. A call failed by a rule changes nothing, and a call refused by
 * the limits is still counted. The accessors copy the state out under the same lock, so tests get
 * snapshots.
 */
#include "firebase/secure/memory_credential_vault.h"

namespace firebase {
namespace app {
namespace secure {

// calls_{} zeroes the counters, one per Operation.
MemoryCredentialVault::MemoryCredentialVault() : calls_{} {}

MemoryCredentialVault::~MemoryCredentialVault() = default;

void MemoryCredentialVault::InjectFailure(Operation operation,
                                          VaultStatus status, int after,
                                          int times) {
  MutexLock lock(mutex_);
  rules_.push_back(FailureRule{operation, status, after, times});
}

void MemoryCredentialVault::ClearFailures() {
  MutexLock lock(mutex_);
  rules_.clear();
}

void MemoryCredentialVault::SetHook(Hook hook) {
  MutexLock lock(mutex_);
  hook_ = std::move(hook);
}

std::vector<Credential> MemoryCredentialVault::credentials() const {
  MutexLock lock(mutex_);
  std::vector<Credential> result;
  for (const auto& entry : credentials_) result.push_back(entry.second);
  return result;
}

std::vector<std::string> MemoryCredentialVault::target_names() const {
  MutexLock lock(mutex_);
  std::vector<std::string> result;
  for (const auto& entry : credentials_) result.push_back(entry.first.first);
  return result;
}

int MemoryCredentialVault::calls(Operation operation) const {
  MutexLock lock(mutex_);
  // Indexed by the enum's value; calls_ has kEnumerate + 1 entries.
  return calls_[operation];
}

VaultStatus MemoryCredentialVault::BeginCall(Operation operation,
                                             const std::string& target_name) {
  // The hook is copied under the lock and run without it, so it may call back into the vault, and
  // a SetHook meanwhile does not change the hook of this call.
  Hook hook;
  {
    MutexLock lock(mutex_);
    hook = hook_;
  }
  if (hook) hook(operation, target_name);

  MutexLock lock(mutex_);
  ++calls_[operation];
  VaultStatus status = kVaultSuccess;
  // Every matching rule counts down its after, even once an earlier rule has decided the call;
  // only the first rule due sets the status and spends a time. Example: InjectFailure(kWrite, s,
  // 1): the first write takes after from 1 to 0 and succeeds, the second fails with s and takes
  // times to 0, the third succeeds.
  for (FailureRule& rule : rules_) {
    if (rule.operation != operation) continue;
    if (rule.after > 0) {
      --rule.after;
    } else if (rule.times != 0 && status == kVaultSuccess) {
      status = rule.status;
      // A negative times is never counted down, so the rule fails every later call.
      if (rule.times > 0) --rule.times;
    }
  }
  return status;
}

VaultStatus MemoryCredentialVault::Read(const std::string& target_name,
                                        uint32_t type, std::string* blob) {
  VaultStatus status = BeginCall(kRead, target_name);
  // Limits are checked only when no rule failed the call, so an injected code wins over a limit
  // error.
  if (status == kVaultSuccess) status = CheckCredentialLimits(target_name);
  if (status != kVaultSuccess) return status;
  MutexLock lock(mutex_);
  auto found = credentials_.find(Key(target_name, type));
  if (found == credentials_.end()) return kVaultErrorNotFound;
  *blob = found->second.blob;
  return kVaultSuccess;
}

VaultStatus MemoryCredentialVault::Write(const Credential& credential) {
  VaultStatus status = BeginCall(kWrite, credential.target_name);
  if (status == kVaultSuccess) {
    status = CheckCredentialLimits(credential.target_name, credential.comment,
                                   credential.blob.size());
  }
  if (status != kVaultSuccess) return status;
  MutexLock lock(mutex_);
  // A write of the same name and type replaces the entry; the same name with another type is a
  // separate entry.
  credentials_[Key(credential.target_name, credential.type)] = credential;
  return kVaultSuccess;
}

VaultStatus MemoryCredentialVault::Delete(const std::string& target_name,
                                          uint32_t type) {
  VaultStatus status = BeginCall(kDelete, target_name);
  if (status == kVaultSuccess) status = CheckCredentialLimits(target_name);
  if (status != kVaultSuccess) return status;
  MutexLock lock(mutex_);
  // erase returns how many entries it removed: 0 or 1.
  return credentials_.erase(Key(target_name, type)) > 0 ? kVaultSuccess
                                                        : kVaultErrorNotFound;
}

VaultStatus MemoryCredentialVault::Enumerate(
    const std::string& filter, std::vector<CredentialInfo>* found) {
  VaultStatus status = BeginCall(kEnumerate, filter);
  if (status == kVaultSuccess) status = CheckCredentialLimits(filter);
  if (status != kVaultSuccess) return status;
  MutexLock lock(mutex_);
  found->clear();
  // Map order gives the results sorted by name, then by type.
  for (const auto& entry : credentials_) {
    const Credential& credential = entry.second;
    if (MatchesFilter(credential.target_name, filter)) {
      found->push_back(CredentialInfo{credential.target_name, credential.type,
                                      credential.comment});
    }
  }
  // An empty result answers not found, as the Windows vault does.
  return found->empty() ? kVaultErrorNotFound : kVaultSuccess;
}

}  // namespace secure
}  // namespace app
}  // namespace firebase
