#include "firebase/auth/persisted_user.h"

#include <flatbuffers/flatbuffers.h>

#include "firebase/auth/persisted_user_generated.h"

namespace firebase {
namespace auth {

namespace {

// The verifier's limits for a stored record.
constexpr flatbuffers::uoffset_t kMaxDepth = 64;
constexpr flatbuffers::uoffset_t kMaxTables = 1000000;

std::string Read(const flatbuffers::String* text) {
  return text != nullptr ? text->str() : std::string();
}

}  // namespace

std::string SerializePersistedUser(const UserData& user,
                                   const std::vector<UserInfoData>& providers) {
  flatbuffers::FlatBufferBuilder builder;
  // Built by hand rather than through the object API, which leaves empty
  // strings out: the stored layout writes every string.
  std::vector<flatbuffers::Offset<fbs::UserProviderData>> entries;
  entries.reserve(providers.size());
  for (const UserInfoData& provider : providers) {
    auto uid = builder.CreateString(provider.uid);
    auto email = builder.CreateString(provider.email);
    auto display_name = builder.CreateString(provider.display_name);
    auto photo_url = builder.CreateString(provider.photo_url);
    auto provider_id = builder.CreateString(provider.provider_id);
    auto phone_number = builder.CreateString(provider.phone_number);
    entries.push_back(fbs::CreateUserProviderData(builder, uid, email,
                                                  display_name, photo_url,
                                                  provider_id, phone_number));
  }
  auto provider_data = builder.CreateVector(entries);

  auto uid = builder.CreateString(user.uid);
  auto email = builder.CreateString(user.email);
  auto display_name = builder.CreateString(user.display_name);
  auto photo_url = builder.CreateString(user.photo_url);
  auto provider_id = builder.CreateString(user.provider_id);
  auto phone_number = builder.CreateString(user.phone_number);
  auto id_token = builder.CreateString(user.id_token);
  auto refresh_token = builder.CreateString(user.refresh_token);
  auto access_token = builder.CreateString(user.access_token);
  builder.Finish(fbs::CreatePersistedUserData(
      builder, uid, email, display_name, photo_url, provider_id, phone_number,
      user.is_anonymous, user.is_email_verified, id_token, refresh_token,
      access_token, user.access_token_expiration_date,
      user.has_email_password_credential, user.last_sign_in_timestamp,
      user.creation_timestamp, provider_data));
  return std::string(reinterpret_cast<const char*>(builder.GetBufferPointer()),
                     builder.GetSize());
}

PersistedUserStatus ParsePersistedUser(const std::string& bytes, UserData* user,
                                       std::vector<UserInfoData>* providers) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  flatbuffers::Verifier verifier(data, bytes.size(), kMaxDepth, kMaxTables);
  if (!fbs::VerifyPersistedUserDataBuffer(verifier)) {
    return PersistedUserStatus::kUnverifiable;
  }
  const fbs::PersistedUserData* root = fbs::GetPersistedUserData(data);
  if (root == nullptr) return PersistedUserStatus::kNoRoot;

  UserData loaded;
  loaded.uid = Read(root->uid());
  loaded.email = Read(root->email());
  loaded.display_name = Read(root->display_name());
  loaded.photo_url = Read(root->photo_url());
  loaded.provider_id = Read(root->provider_id());
  loaded.phone_number = Read(root->phone_number());
  loaded.is_anonymous = root->is_anonymous();
  loaded.is_email_verified = root->is_email_verified();
  loaded.id_token = Read(root->id_token());
  loaded.refresh_token = Read(root->refresh_token());
  loaded.access_token = Read(root->access_token());
  loaded.access_token_expiration_date = root->access_token_expiration_date();
  loaded.has_email_password_credential = root->has_email_password_credential();
  loaded.last_sign_in_timestamp = root->last_sign_in_timestamp();
  loaded.creation_timestamp = root->creation_timestamp();

  std::vector<UserInfoData> records;
  if (const auto* entries = root->provider_data()) {
    records.reserve(entries->size());
    for (const fbs::UserProviderData* entry : *entries) {
      if (entry == nullptr) continue;
      UserInfoData record;
      record.uid = Read(entry->uid());
      record.email = Read(entry->email());
      record.display_name = Read(entry->display_name());
      record.photo_url = Read(entry->photo_url());
      record.provider_id = Read(entry->provider_id());
      record.phone_number = Read(entry->phone_number());
      records.push_back(std::move(record));
    }
  }
  *user = std::move(loaded);
  *providers = std::move(records);
  return PersistedUserStatus::kOk;
}

}  // namespace auth
}  // namespace firebase
