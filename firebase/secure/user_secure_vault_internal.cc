/*
 * Stores each record as one or more generic credentials named
 * "<app_id>.firebase.<domain>/<key>[<n>]", with chunk numbers counting from 0 and no gaps. Reading
 * concatenates chunks until the first missing one. Saving remembers the previous record, writes
 * the new chunks, then deletes any trailing chunks left from a longer record. When a write fails
 * partway, it restores the previous record or deletes the key entirely. Every vault failure is
 * logged through ReportVaultError() and never returned to the manager.
 */
#include "firebase/secure/user_secure_vault_internal.h"

#include <utility>
#include <vector>

#include "firebase/base/log.h"

namespace firebase {
namespace app {
namespace secure {

namespace {

// Cuts UTF-8 text to at most `limit` bytes without splitting a character,
// which the store could not convert.
std::string CutUtf8(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t end = limit;
  // Steps back over continuation bytes (10xxxxxx) so the cut lands on the first byte of a
  // character; text[end] exists because size exceeds limit. For example, if byte `limit` is the
  // third byte of a 3-byte character, end moves back two bytes.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
    --end;
  }
  return text.substr(0, end);
}

}  // namespace

void ReportVaultError(const char* operation, const std::string& target_name,
                      VaultStatus status) {
  const char* target = target_name.c_str();
  switch (status) {
    case kVaultErrorNotFound:
      // Only at debug level: a missing record is the normal answer for an absent key.
      LogDebug("%s: Credential %s not found", operation, target);
      break;
    case kVaultErrorNoLogonSession:
      LogWarning("%s: No logon session for credential %s", operation, target);
      break;
    // The store answers these for names and comments it finds too long,
    // and both are built from outside input: a failure, not an assertion.
    case kVaultErrorInvalidFlags:
      LogError("%s: Invalid flags for credential %s", operation, target);
      break;
    case kVaultErrorInvalidParameter:
      LogError("%s: Invalid paremeter for credential %s", operation, target);
      break;
    default:
      LogWarning("%s: Operation on credential %s failed with error %d",
                 operation, target, static_cast<int>(status));
      break;
  }
}

UserSecureVaultInternal::UserSecureVaultInternal(
    const std::string& domain, const std::string& app_id,
    std::shared_ptr<CredentialVault> vault)
    : domain_(domain),
      namespace_(app_id + ".firebase." + domain),
      vault_(std::move(vault)) {}

UserSecureVaultInternal::~UserSecureVaultInternal() = default;

std::string UserSecureVaultInternal::TargetName(const std::string& key,
                                                size_t chunk) const {
  return namespace_ + "/" + key + "[" + std::to_string(chunk) + "]";
}

std::string UserSecureVaultInternal::Comment(
    const std::string& target_name) const {
  return CutUtf8("Firebase " + domain_ + " persistent data for " + target_name,
                 kMaxCommentLength);
}

std::string UserSecureVaultInternal::LoadUserData(const std::string& key) {
  std::string record;
  if (ReadRecord("LoadUserData", key, /*report=*/true, &record) !=
      kVaultSuccess) {
    return std::string();
  }
  return record;
}

void UserSecureVaultInternal::SaveUserData(const std::string& key,
                                           const std::string& data) {
  static const char kOperation[] = "SaveUserData";
  // The record as it is, to put back if the new one cannot be stored whole.
  // Reading it needs no report of its own: the writes report.
  std::string previous;
  VaultStatus read = ReadRecord(kOperation, key, /*report=*/false, &previous);
  // NotFound counts as known: the previous record is empty, and writing it back deletes the
  // partial new record.
  bool previous_known = read == kVaultSuccess || read == kVaultErrorNotFound;

  // Both kWritten and kUnchanged (the first chunk failed and nothing was touched) end here.
  if (WriteRecord(kOperation, key, data) != kDamaged) return;
  // Part of the new record is stored over part of the old one, which would
  // load as garbage.
  if (previous_known && WriteRecord(kOperation, key, previous) == kWritten) {
    return;
  }
  // Last resort when the old record is unknown or could not be restored: remove every chunk so
  // that the key loads as absent rather than as garbage.
  DeleteChunksFrom(kOperation, key, 0);
}

void UserSecureVaultInternal::DeleteUserData(const std::string& key) {
  DeleteChunksFrom("DeleteUserData", key, 0);
}

void UserSecureVaultInternal::DeleteAllData() {
  static const char kOperation[] = "DeleteAllData";
  const std::string filter = namespace_ + "/*";
  std::vector<CredentialInfo> found;
  VaultStatus status = vault_->Enumerate(filter, &found);
  // On a failed enumeration nothing is deleted.
  if (status != kVaultSuccess) {
    ReportVaultError(kOperation, filter, status);
    return;
  }
  for (const CredentialInfo& credential : found) {
    status = vault_->Delete(credential.target_name, credential.type);
    // A failure on one credential is logged and the rest are still deleted.
    if (status != kVaultSuccess) {
      ReportVaultError(kOperation, credential.target_name, status);
    }
  }
}

VaultStatus UserSecureVaultInternal::ReadRecord(const char* operation,
                                                const std::string& key,
                                                bool report,
                                                std::string* record) {
  record->clear();
  for (size_t chunk = 0;; ++chunk) {
    const std::string target = TargetName(key, chunk);
    std::string blob;
    VaultStatus status = vault_->Read(target, kCredentialTypeGeneric, &blob);
    if (status == kVaultSuccess) {
      record->append(blob);
      continue;
    }
    // A missing first chunk means the whole record is absent; a missing later chunk marks its end.
    if (status == kVaultErrorNotFound && chunk > 0) return kVaultSuccess;
    // Any other error discards the chunks already appended, so a partial record is never returned.
    record->clear();
    if (report) ReportVaultError(operation, target, status);
    return status;
  }
}

UserSecureVaultInternal::WriteOutcome UserSecureVaultInternal::WriteRecord(
    const char* operation, const std::string& key, const std::string& data) {
  // Rounds up, so data one byte longer than kChunkSize takes two chunks, and empty data takes
  // none, in which case only the deletion below runs and the record is removed.
  size_t chunks = (data.size() + kChunkSize - 1) / kChunkSize;
  for (size_t chunk = 0; chunk < chunks; ++chunk) {
    Credential credential;
    credential.target_name = TargetName(key, chunk);
    credential.type = kCredentialTypeGeneric;
    credential.comment = Comment(credential.target_name);
    credential.blob = data.substr(chunk * kChunkSize, kChunkSize);
    VaultStatus status = vault_->Write(credential);
    if (status != kVaultSuccess) {
      ReportVaultError(operation, credential.target_name, status);
      // A failure after chunk 0 leaves new chunks over old ones.
      return chunk == 0 ? kUnchanged : kDamaged;
    }
  }
  // Drops chunks of a longer previous record: for example, replacing 3 chunks with 1 deletes [1]
  // and [2] and stops at the missing [3].
  return DeleteChunksFrom(operation, key, chunks) ? kWritten : kDamaged;
}

bool UserSecureVaultInternal::DeleteChunksFrom(const char* operation,
                                               const std::string& key,
                                               size_t first) {
  for (size_t chunk = first;; ++chunk) {
    const std::string target = TargetName(key, chunk);
    VaultStatus status = vault_->Delete(target, kCredentialTypeGeneric);
    if (status == kVaultSuccess) continue;
    if (status == kVaultErrorNotFound) {
      // Only a missing first chunk is reported; a later one is the normal end of the record.
      if (chunk == 0) ReportVaultError(operation, target, status);
      return true;
    }
    ReportVaultError(operation, target, status);
    return false;
  }
}

}  // namespace secure
}  // namespace app
}  // namespace firebase
