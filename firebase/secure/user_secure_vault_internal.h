#ifndef FIREBASE_SECURE_USER_SECURE_VAULT_INTERNAL_H_
#define FIREBASE_SECURE_USER_SECURE_VAULT_INTERNAL_H_

#include <cstddef>
#include <memory>
#include <string>

#include "firebase/secure/credential_vault.h"
#include "firebase/secure/user_secure_internal.h"

namespace firebase {
namespace app {
namespace secure {

// Keeps each record as generic credentials of a CredentialVault, split into
// chunks of at most kChunkSize bytes named "<namespace>/<key>[<n>]" for
// n = 0, 1, 2, ..., where the namespace is "<app id>.firebase.<domain>".
// A record ends at its first missing chunk. Failing vault calls are logged
// with the operation's name and the credential's name, never the data.
//
// A save writes the new chunks over the old ones and then deletes the old
// record's surplus chunks, so a save that cannot even begin (no logon
// session, say) leaves the previous record as it was. A save that fails
// part-way puts the previous record back, or, if that fails as well,
// removes the remains so that no mixture of two records is left behind.
//
// Thread-safety: as thread-safe as its vault; the manager calls it from one
// thread at a time.
class UserSecureVaultInternal : public UserSecureInternal {
 public:
  static constexpr size_t kChunkSize = kMaxCredentialBlobSize;

  UserSecureVaultInternal(const std::string& domain, const std::string& app_id,
                          std::shared_ptr<CredentialVault> vault);
  ~UserSecureVaultInternal() override;

  std::string LoadUserData(const std::string& key) override;
  void SaveUserData(const std::string& key, const std::string& data) override;
  void DeleteUserData(const std::string& key) override;
  void DeleteAllData() override;

  const std::string& domain() const { return domain_; }
  const std::string& name_space() const { return namespace_; }
  // The credential name of chunk `chunk` of `key`'s record.
  std::string TargetName(const std::string& key, size_t chunk) const;
  // The comment written with credential `target_name`, cut to the store's
  // limit.
  std::string Comment(const std::string& target_name) const;

 private:
  enum WriteOutcome {
    kWritten,
    kUnchanged,  // Failed before anything was written.
    kDamaged,    // Failed after some chunks were written or deleted.
  };

  // Reads `key`'s record chunk by chunk, up to its first missing chunk.
  // Returns kVaultSuccess, or kVaultErrorNotFound when chunk 0 is missing,
  // or the code of another failure; failures are logged when `report`.
  VaultStatus ReadRecord(const char* operation, const std::string& key,
                         bool report, std::string* record);
  // Writes `data` as `key`'s record: chunks 0..k-1, then deletes chunks
  // k, k+1, ... until one is missing.
  WriteOutcome WriteRecord(const char* operation, const std::string& key,
                           const std::string& data);
  // Deletes chunks `first`, `first`+1, ... until one is missing. False when
  // a deletion failed.
  bool DeleteChunksFrom(const char* operation, const std::string& key,
                        size_t first);

  std::string domain_;
  std::string namespace_;
  std::shared_ptr<CredentialVault> vault_;
};

// Logs a failed vault call with the level and text of its code.
void ReportVaultError(const char* operation, const std::string& target_name,
                      VaultStatus status);

}  // namespace secure
}  // namespace app
}  // namespace firebase

#endif  // FIREBASE_SECURE_USER_SECURE_VAULT_INTERNAL_H_
