#ifndef FIREBASE_SECURE_CREDENTIAL_VAULT_H_
#define FIREBASE_SECURE_CREDENTIAL_VAULT_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace firebase {
namespace app {
namespace secure {

// Outcome of a vault call. The vocabulary is the Windows system error codes
// that the Credential Manager answers with; every back end maps its own
// failures onto them so that the store above handles one set of codes.
typedef uint32_t VaultStatus;

constexpr VaultStatus kVaultSuccess = 0;
// ERROR_INVALID_PARAMETER: a name, comment or blob beyond the limits below.
constexpr VaultStatus kVaultErrorInvalidParameter = 87;
// ERROR_INVALID_FLAGS.
constexpr VaultStatus kVaultErrorInvalidFlags = 1004;
// ERROR_NOT_FOUND: no credential of that name (or none matching a filter).
constexpr VaultStatus kVaultErrorNotFound = 1168;
// ERROR_NO_SUCH_LOGON_SESSION: the user's credential store is not available
// in this session.
constexpr VaultStatus kVaultErrorNoLogonSession = 1312;
// ERROR_INTERNAL_ERROR: any other failure of a back end.
constexpr VaultStatus kVaultErrorInternal = 1359;

// CRED_TYPE_GENERIC: the only type this system writes.
constexpr uint32_t kCredentialTypeGeneric = 1;

// Limits of the Windows Credential Manager, which every back end enforces
// alike (in bytes of UTF-8 text): CRED_MAX_GENERIC_TARGET_NAME_LENGTH,
// CRED_MAX_STRING_LENGTH (comments) and CRED_MAX_CREDENTIAL_BLOB_SIZE.
constexpr size_t kMaxTargetNameLength = 32767;
constexpr size_t kMaxCommentLength = 256;
constexpr size_t kMaxCredentialBlobSize = 2560;

// One credential of the current user.
struct Credential {
  std::string target_name;
  uint32_t type = kCredentialTypeGeneric;
  std::string comment;
  std::string blob;  // Bytes, not text.
};

// What Enumerate() tells of a credential: all but its blob.
struct CredentialInfo {
  std::string target_name;
  uint32_t type = kCredentialTypeGeneric;
  std::string comment;
};

// The operating system's store of the current user's credentials, reduced
// to what the secure user-data store needs. Target names and comments are
// UTF-8 and are handed to the store byte for byte.
//
// Thread-safety: implementations may be called from any thread.
class CredentialVault {
 public:
  virtual ~CredentialVault() = default;

  // The blob of the credential of this name and type.
  virtual VaultStatus Read(const std::string& target_name, uint32_t type,
                           std::string* blob) = 0;
  // Creates the credential, or replaces the one of the same name and type.
  virtual VaultStatus Write(const Credential& credential) = 0;
  virtual VaultStatus Delete(const std::string& target_name, uint32_t type) = 0;
  // The credentials whose name matches `filter`: the name itself, or, when
  // the filter ends with "*", every name that starts with what precedes it.
  // kVaultErrorNotFound when nothing matches.
  virtual VaultStatus Enumerate(const std::string& filter,
                                std::vector<CredentialInfo>* found) = 0;
};

// The vault of this operating system: the Credential Manager on Windows,
// the Secret Service elsewhere.
std::unique_ptr<CredentialVault> CreatePlatformCredentialVault();

// kVaultErrorInvalidParameter when a name (or filter), comment or blob is
// beyond the limits above, or a name is empty or holds a NUL byte (which
// the C interfaces of the stores would cut short); kVaultSuccess otherwise.
VaultStatus CheckCredentialLimits(const std::string& target_name,
                                  const std::string& comment = std::string(),
                                  size_t blob_size = 0);

// Whether `target_name` matches an Enumerate() filter.
bool MatchesFilter(const std::string& target_name, const std::string& filter);

}  // namespace secure
}  // namespace app
}  // namespace firebase

#endif  // FIREBASE_SECURE_CREDENTIAL_VAULT_H_
