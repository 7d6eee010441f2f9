// The vault on the Windows Credential Manager: generic credentials of the
// current user, kept on this machine. The ANSI calls take the UTF-8 bytes
// as they are, so that the names already stored keep matching.
#include <wincred.h>
#include <windows.h>

#include <memory>

#include "firebase/secure/credential_vault.h"

namespace firebase {
namespace app {
namespace secure {

namespace {

class WindowsCredentialVault : public CredentialVault {
 public:
  VaultStatus Read(const std::string& target_name, uint32_t type,
                   Credential* credential) override {
    VaultStatus status = CheckCredentialLimits(target_name);
    if (status != kVaultSuccess) return status;
    PCREDENTIALA found = nullptr;
    if (!CredReadA(target_name.c_str(), type, 0, &found)) {
      return GetLastError();
    }
    credential->target_name =
        found->TargetName != nullptr ? found->TargetName : "";
    credential->type = found->Type;
    credential->comment = found->Comment != nullptr ? found->Comment : "";
    credential->blob.assign(
        reinterpret_cast<const char*>(found->CredentialBlob),
        found->CredentialBlobSize);
    CredFree(found);
    return kVaultSuccess;
  }

  VaultStatus Write(const Credential& credential) override {
    VaultStatus status = CheckCredentialLimits(
        credential.target_name, credential.comment, credential.blob.size());
    if (status != kVaultSuccess) return status;
    CREDENTIALA entry = {};
    entry.Flags = 0;
    entry.Type = credential.type;
    entry.TargetName = const_cast<LPSTR>(credential.target_name.c_str());
    entry.Comment = const_cast<LPSTR>(credential.comment.c_str());
    entry.CredentialBlobSize = static_cast<DWORD>(credential.blob.size());
    entry.CredentialBlob =
        reinterpret_cast<LPBYTE>(const_cast<char*>(credential.blob.data()));
    entry.Persist = CRED_PERSIST_LOCAL_MACHINE;
    entry.AttributeCount = 0;
    entry.Attributes = nullptr;
    entry.TargetAlias = nullptr;
    entry.UserName = nullptr;
    if (!CredWriteA(&entry, 0)) return GetLastError();
    return kVaultSuccess;
  }

  VaultStatus Delete(const std::string& target_name, uint32_t type) override {
    VaultStatus status = CheckCredentialLimits(target_name);
    if (status != kVaultSuccess) return status;
    if (!CredDeleteA(target_name.c_str(), type, 0)) return GetLastError();
    return kVaultSuccess;
  }

  VaultStatus Enumerate(const std::string& filter,
                        std::vector<CredentialName>* names) override {
    VaultStatus status = CheckCredentialLimits(filter);
    if (status != kVaultSuccess) return status;
    names->clear();
    DWORD count = 0;
    PCREDENTIALA* found = nullptr;
    if (!CredEnumerateA(filter.c_str(), 0, &count, &found)) {
      return GetLastError();
    }
    for (DWORD i = 0; i < count; ++i) {
      CredentialName name;
      name.target_name =
          found[i]->TargetName != nullptr ? found[i]->TargetName : "";
      name.type = found[i]->Type;
      names->push_back(name);
    }
    CredFree(found);
    return kVaultSuccess;
  }
};

}  // namespace

std::unique_ptr<CredentialVault> CreatePlatformCredentialVault() {
  return std::make_unique<WindowsCredentialVault>();
}

}  // namespace secure
}  // namespace app
}  // namespace firebase
