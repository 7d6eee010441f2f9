/*
 * Turns the signed-in user and its provider records into one FlatBuffers buffer and back. Writing
 * creates all strings and provider tables before the root table, since a FlatBuffers table can
 * only point at objects already finished in the builder. Reading verifies the whole buffer within
 * fixed limits before touching any field, fills local copies, and moves them into the outputs only
 * at the end. Two templates share the six profile strings between the user table and each provider
 * table.
 */
#include "firebase/auth/persisted_user.h"

#include <flatbuffers/flatbuffers.h>

#include "firebase/auth/persisted_user_generated.h"

namespace firebase {
namespace auth {

namespace {

// The verifier's limits for a stored record.
constexpr flatbuffers::uoffset_t kMaxDepth = 64;
// Bounds on nesting depth and table count during verification, so a damaged buffer cannot make the
// verifier walk without limit.
constexpr flatbuffers::uoffset_t kMaxTables = 1000000;

std::string Read(const flatbuffers::String* text) {
  // An absent string reads as empty, so an empty string written and a field left out come back the
  // same.
  return text != nullptr ? text->str() : std::string();
}

// The six profile strings that the user and each provider record share,
// in the order both tables store them.
struct ProfileStrings {
  // Offsets into the builder that created them; they are meaningless in any other builder.
  flatbuffers::Offset<flatbuffers::String> uid, email, display_name, photo_url,
      provider_id, phone_number;
};

// Record: UserData or UserInfoData.
template <typename Record>
ProfileStrings WriteProfile(flatbuffers::FlatBufferBuilder& builder,
                            const Record& record) {
  // Strings are created before the table that refers to them, as FlatBuffers requires.
  ProfileStrings strings;
  strings.uid = builder.CreateString(record.uid);
  strings.email = builder.CreateString(record.email);
  strings.display_name = builder.CreateString(record.display_name);
  strings.photo_url = builder.CreateString(record.photo_url);
  strings.provider_id = builder.CreateString(record.provider_id);
  strings.phone_number = builder.CreateString(record.phone_number);
  return strings;
}

// Table: fbs::PersistedUserData or fbs::UserProviderData.
template <typename Table, typename Record>
void ReadProfile(const Table& table, Record* record) {
  record->uid = Read(table.uid());
  record->email = Read(table.email());
  record->display_name = Read(table.display_name());
  record->photo_url = Read(table.photo_url());
  record->provider_id = Read(table.provider_id());
  record->phone_number = Read(table.phone_number());
}

}  // namespace

std::string SerializePersistedUser(const UserData& user,
                                   const std::vector<UserInfoData>& providers) {
  flatbuffers::FlatBufferBuilder builder;
  // Built by hand rather than through the object API, which leaves empty
  // strings out: the stored layout writes every string.
  std::vector<flatbuffers::Offset<fbs::UserProviderData>> entries;
  // Each provider's strings and table are finished before the vector of their offsets, and the
  // vector before the root table.
  entries.reserve(providers.size());
  for (const UserInfoData& provider : providers) {
    ProfileStrings p = WriteProfile(builder, provider);
    entries.push_back(fbs::CreateUserProviderData(
        builder, p.uid, p.email, p.display_name, p.photo_url, p.provider_id,
        p.phone_number));
  }
  // CreateVector is called even for zero providers, so a stored buffer always holds a provider
  // vector, possibly empty.
  auto provider_data = builder.CreateVector(entries);

  ProfileStrings p = WriteProfile(builder, user);
  auto id_token = builder.CreateString(user.id_token);
  auto refresh_token = builder.CreateString(user.refresh_token);
  auto access_token = builder.CreateString(user.access_token);
  // Finish is called without a file identifier, matching how ParsePersistedUser verifies the
  // buffer.
  builder.Finish(fbs::CreatePersistedUserData(
      builder, p.uid, p.email, p.display_name, p.photo_url, p.provider_id,
      p.phone_number, user.is_anonymous, user.is_email_verified, id_token,
      refresh_token, access_token, user.access_token_expiration_date,
      user.has_email_password_credential, user.last_sign_in_timestamp,
      user.creation_timestamp, provider_data));
  // Copies the finished bytes out because the builder's memory is released when it goes out of
  // scope.
  return std::string(reinterpret_cast<const char*>(builder.GetBufferPointer()),
                     builder.GetSize());
}

PersistedUserStatus ParsePersistedUser(const std::string& bytes, UserData* user,
                                       std::vector<UserInfoData>* providers) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  // The verifier checks every offset against `bytes.size()` before any accessor reads, so
  // arbitrary stored bytes are rejected as kUnverifiable rather than read out of bounds.
  flatbuffers::Verifier verifier(data, bytes.size(), kMaxDepth, kMaxTables);
  if (!fbs::VerifyPersistedUserDataBuffer(verifier)) {
    return PersistedUserStatus::kUnverifiable;
  }
  const fbs::PersistedUserData* root = fbs::GetPersistedUserData(data);
  if (root == nullptr) return PersistedUserStatus::kNoRoot;

  // Fields go into locals first; `user` and `providers` are assigned only at the end, so an early
  // return leaves them as they were.
  UserData loaded;
  ReadProfile(*root, &loaded);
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
      // Null entries are skipped, so `providers` may end up shorter than the stored vector.
      if (entry == nullptr) continue;
      UserInfoData record;
      ReadProfile(*entry, &record);
      records.push_back(std::move(record));
    }
  }
  *user = std::move(loaded);
  *providers = std::move(records);
  return PersistedUserStatus::kOk;
}

}  // namespace auth
}  // namespace firebase
