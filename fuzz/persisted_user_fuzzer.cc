// A stored user record as the store hands it back: text, decoded to bytes,
// verified and read into a user with its provider records. Whatever reads
// must write back to bytes that read to the same user.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "firebase/auth/persisted_user.h"
#include "firebase/auth/user_data.h"
#include "firebase/secure/user_secure_manager.h"

using firebase::app::secure::UserSecureManager;
using firebase::auth::ParsePersistedUser;
using firebase::auth::PersistedUserStatus;
using firebase::auth::SerializePersistedUser;
using firebase::auth::UserData;
using firebase::auth::UserInfoData;

namespace {

// Compares the two lists position by position, so the same records in a different order count as
// different. Lists of different lengths are different without further checks.
bool SameProviders(const std::vector<UserInfoData>& a,
                   const std::vector<UserInfoData>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].uid != b[i].uid || a[i].email != b[i].email ||
        a[i].display_name != b[i].display_name ||
        a[i].photo_url != b[i].photo_url ||
        a[i].provider_id != b[i].provider_id ||
        a[i].phone_number != b[i].phone_number) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string stored(reinterpret_cast<const char*>(data), size);
  std::string bytes;
  // Text that does not convert to bytes is dropped before any parsing.
  if (!UserSecureManager::AsciiToBinary(stored, &bytes)) return 0;
  UserData user;
  std::vector<UserInfoData> providers;
  // Only records that parse with status kOk are round-tripped; every other status ends the input
  // quietly.
  if (ParsePersistedUser(bytes, &user, &providers) !=
      PersistedUserStatus::kOk) {
    return 0;
  }
  UserData again;
  std::vector<UserInfoData> again_providers;
  // Serializes what was read and parses it again. The listed user fields and every provider record
  // must match, and a failed reparse aborts just as a mismatch does.
  if (ParsePersistedUser(SerializePersistedUser(user, providers), &again,
                         &again_providers) != PersistedUserStatus::kOk ||
      again.uid != user.uid || again.id_token != user.id_token ||
      again.refresh_token != user.refresh_token ||
      again.access_token_expiration_date != user.access_token_expiration_date ||
      again.is_anonymous != user.is_anonymous ||
      again.creation_timestamp != user.creation_timestamp ||
      !SameProviders(again_providers, providers)) {
    std::abort();
  }
  return 0;
}
