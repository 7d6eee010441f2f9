/*
 * Answers User's accessors from the record its AuthData holds for whoever is signed in. Each read
 * takes the future API mutex, so a User keeps no copy that could go stale. An unbound User or a
 * signed-out Auth yields each accessor's fallback. Provider records are copied out as
 * UserInfoInterfaceImpl values.
 */
#include "firebase/auth/user.h"

#include "firebase/auth/auth_data.h"

namespace firebase {
namespace auth {

UserInfoInterface::~UserInfoInterface() = default;

User::~User() = default;

// The lock is held only for the copy. Returning T by value leaves the caller nothing that points
// into a record a sign-out or refresh may replace.
template <typename T>
T User::Read(T UserData::*field, T fallback) const {
  if (auth_data_ == nullptr) return fallback;
  MutexLock lock(auth_data_->future_impl.mutex());
  const UserData* data = auth_data_->user_data.get();
  return data != nullptr ? data->*field : fallback;
}

bool User::is_valid() const {
  if (auth_data_ == nullptr) return false;
  MutexLock lock(auth_data_->future_impl.mutex());
  return auth_data_->user_data != nullptr;
}

bool User::is_anonymous() const {
  // Checked before Read, because Read's fallback of true would otherwise make an unbound User read
  // as anonymous.
  if (auth_data_ == nullptr) return false;
  return Read(&UserData::is_anonymous, true);
}

bool User::is_email_verified() const {
  return Read(&UserData::is_email_verified, false);
}

UserMetadata User::metadata() const {
  UserMetadata metadata;
  metadata.last_sign_in_timestamp = static_cast<uint64_t>(
      Read(&UserData::last_sign_in_timestamp, int64_t{0}));
  metadata.creation_timestamp =
      static_cast<uint64_t>(Read(&UserData::creation_timestamp, int64_t{0}));
  return metadata;
}

std::vector<UserInfoInterfaceImpl> User::provider_data() const {
  std::vector<UserInfoInterfaceImpl> records;
  if (auth_data_ == nullptr) return records;
  MutexLock lock(auth_data_->future_impl.mutex());
  if (auth_data_->user_data == nullptr) return records;
  // Null entries in user_infos are skipped, so the result can be shorter than the stored list.
  for (const auto& info : auth_data_->user_infos) {
    if (info != nullptr) records.push_back(*info);
  }
  return records;
}

std::string User::uid() const { return Read(&UserData::uid, std::string()); }

std::string User::email() const {
  return Read(&UserData::email, std::string());
}

std::string User::display_name() const {
  return Read(&UserData::display_name, std::string());
}

std::string User::photo_url() const {
  return Read(&UserData::photo_url, std::string());
}

std::string User::provider_id() const {
  return Read(&UserData::provider_id, std::string());
}

std::string User::phone_number() const {
  return Read(&UserData::phone_number, std::string());
}

}  // namespace auth
}  // namespace firebase
