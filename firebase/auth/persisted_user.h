#ifndef FIREBASE_AUTH_PERSISTED_USER_H_
#define FIREBASE_AUTH_PERSISTED_USER_H_

#include <string>
#include <vector>

#include "firebase/auth/user_data.h"

namespace firebase {
namespace auth {

// The signed-in user and its provider records as one FlatBuffers buffer
// (root table PersistedUserData of persisted_user.fbs, no file
// identifier). Every string field is written, even when empty, and the
// provider vector always; numbers and flags equal to 0 or false are left
// out, as FlatBuffers does by default.
std::string SerializePersistedUser(const UserData& user,
                                   const std::vector<UserInfoData>& providers);

enum class PersistedUserStatus {
  kOk,
  // Not a PersistedUserData buffer (or beyond the verifier's limits).
  kUnverifiable,
  // Verified, but without a root table.
  kNoRoot,
};

// Reads a buffer made by SerializePersistedUser. Absent fields read as
// empty, 0 or false. On failure `user` and `providers` are left alone.
// Thread-safety: a pure function of its arguments.
PersistedUserStatus ParsePersistedUser(const std::string& bytes, UserData* user,
                                       std::vector<UserInfoData>* providers);

}  // namespace auth
}  // namespace firebase

#endif  // FIREBASE_AUTH_PERSISTED_USER_H_
