// The vault on the Windows Credential Manager: generic credentials of the
// current user, kept on this machine. The ANSI calls take the UTF-8 bytes
// as they are, so that the names already stored keep matching.
#include <windows.h>
// wincred.h needs windows.h first.
#include <wincred.h>

#include <memory>

#include "firebase/secure/credential_vault.h"

namespace firebase {
namespace app {
namespace secure {

namespace {

// Each vault call is one Credential Manager call; a failed call returns GetLastError() as the
// VaultStatus, so the vault's codes are the Windows error codes, and the tests expect
// kVaultErrorNotFound where Windows gives ERROR_NOT_FOUND.
class WindowsCredentialVault : public CredentialVault {
 public:
  VaultStatus Read(const std::string& target_name, uint32_t type,
                   std::string* blob) override {
    VaultStatus status = CheckCredentialLimits(target_name);
    if (status != kVaultSuccess) return status;
    PCREDENTIALA found = nullptr;
    // On success found is allocated by the Credential Manager; the blob is copied out before
    // CredFree gives it back.
    if (!CredReadA(target_name.c_str(), type, 0, &found)) {
      return GetLastError();
    }
    // Assigning by size keeps NUL bytes inside the blob.
    blob->assign(reinterpret_cast<const char*>(found->CredentialBlob),
                 found->CredentialBlobSize);
    CredFree(found);
    return kVaultSuccess;
  }

  VaultStatus Write(const Credential& credential) override {
    VaultStatus status = CheckCredentialLimits(
        credential.target_name, credential.comment, credential.blob.size());
    if (status != kVaultSuccess) return status;
    // Zero-initialised, so every field not set below is empty.
    CREDENTIALA entry = {};
    entry.Flags = 0;
    entry.Type = credential.type;
    // CREDENTIALA holds non-const pointers; these point into credential for the duration of the
    // call.
    entry.TargetName = const_cast<LPSTR>(credential.target_name.c_str());
    entry.Comment = const_cast<LPSTR>(credential.comment.c_str());
    entry.CredentialBlobSize = static_cast<DWORD>(credential.blob.size());
    entry.CredentialBlob =
        reinterpret_cast<LPBYTE>(const_cast<char*>(credential.blob.data()));
    // Kept for this user's later logon sessions on this machine, not roamed to others.
    entry.Persist = CRED_PERSIST_LOCAL_MACHINE;
    entry.AttributeCount = 0;
    entry.Attributes = nullptr;
    entry.TargetAlias = nullptr;
    entry.UserName = nullptr;
    // Writing a name and type that exist replaces that credential.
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
                        std::vector<CredentialInfo>* found) override {
    VaultStatus status = CheckCredentialLimits(filter);
    if (status != kVaultSuccess) return status;
    found->clear();
    DWORD count = 0;
    PCREDENTIALA* list = nullptr;
    // The filter goes to the Credential Manager as it is, where a trailing star matches by prefix;
    // with no match the call fails, and found stays empty.
    if (!CredEnumerateA(filter.c_str(), 0, &count, &list)) {
      return GetLastError();
    }
    for (DWORD i = 0; i < count; ++i) {
      CredentialInfo info;
      info.target_name =
          list[i]->TargetName != nullptr ? list[i]->TargetName : "";
      info.type = list[i]->Type;
      info.comment = list[i]->Comment != nullptr ? list[i]->Comment : "";
      found->push_back(info);
    }
    // One CredFree releases the array and the credentials it points to, so it comes after every
    // string has been copied.
    CredFree(list);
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
