// Error codes and the conversion of engine values that the channel tests
// do not reach: every AuthError value, variants of every kind, users
// bound to nothing.
#include "bridges/auth/conversions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace firebase_auth_windows {
namespace {

using firebase::Variant;
using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;
namespace auth = firebase::auth;

// Walks every integer from -5 to 100 through ErrorCodeText: a value found in `known` must give
// exactly its code, and every other value, including those below and above the listed ones, must
// give "unknown-error".
TEST(ErrorCodeTextTest, KnownValuesHaveTheirCodesAndTheRestUnknownError) {
  // The values that have a code, keyed by integer; any gap in the keys, such as 25 or 38, must
  // answer "unknown-error" in the loop below.
  const std::map<int, std::string> known = {
      {2, "invalid-custom-token"},
      {3, "custom-token-mismatch"},
      {4, "invalid-credential"},
      {5, "user-disabled"},
      {6, "account-exists-with-different-credentials"},
      {7, "operation-not-allowed"},
      {8, "email-already-in-use"},
      {9, "requires-recent-login"},
      {10, "credential-already-in-use"},
      {11, "invalid-email"},
      {12, "wrong-password"},
      {13, "too-many-requests"},
      {14, "user-not-found"},
      {15, "provider-already-linked"},
      {16, "no-such-provider"},
      {17, "invalid-user-token"},
      {18, "user-token-expired"},
      {19, "network-request-failed"},
      {20, "invalid-api-key"},
      {21, "app-not-authorized"},
      {22, "user-mismatch"},
      {23, "weak-password"},
      {24, "no-signed-in-user"},
      {26, "expired-action-code"},
      {27, "invalid-action-code"},
      {28, "invalid-message-payload"},
      {29, "invalid-phone-number"},
      {30, "missing-phone-number"},
      {31, "invalid-recipient-email"},
      {32, "invalid-sender"},
      {33, "invalid-verification-code"},
      {34, "invalid-verification-id"},
      {35, "missing-verification-code"},
      {36, "missing-verification-id"},
      {37, "missing-email"},
      {39, "quota-exceeded"},
      {41, "session-expired"},
      {44, "captcha-check-failed"},
      {45, "invalid-app-credential"},
      {46, "missing-app-credential"},
      {48, "invalid-continue-uri"},
      {49, "missing-continue-uri"},
      {54, "unauthorized-domain"},
      {58, "cancelled"},
      {62, "tenant-id-mismatch"},
      {63, "unsupported-tenant-operation"},
      {68, "missing-client-identifier"},
  };
  // The cast can make AuthError values that name no enumerator; streaming `value` names the
  // failing integer in the output.
  for (int value = -5; value <= 100; ++value) {
    auto it = known.find(value);
    EXPECT_EQ(ErrorCodeText(static_cast<auth::AuthError>(value)),
              it == known.end() ? std::string("unknown-error") : it->second)
        << value;
  }
}

// One case per Variant kind, compared whole: vectors must come out null, both blob kinds as the
// same byte vector, and a string holding a NUL byte with all three bytes, so the conversion must
// go by length rather than by C text.
TEST(ValueFromVariantTest, EveryKind) {
  // 0xff checks that a byte above 127 keeps its value as uint8_t.
  const uint8_t bytes[] = {1, 2, 0xff};
  std::map<Variant, Variant> nested;
  // A one-entry map checks that both keys and values convert: the string "inner" and the int64 7.
  nested[Variant("inner")] = Variant(int64_t{7});
  const struct {
    const char* what;
    Variant variant;
    EncodableValue value;
  } cases[] = {
      {"null", Variant(), EncodableValue()},
      {"int64", Variant(int64_t{1} << 40), EncodableValue(int64_t{1} << 40)},
      {"double", Variant(2.5), EncodableValue(2.5)},
      {"bool", Variant(true), EncodableValue(true)},
      {"static string", Variant("s"), EncodableValue("s")},
      {"mutable string", Variant::FromMutableString(std::string(40, 'x')),
       EncodableValue(std::string(40, 'x'))},
      {"string with a NUL byte", Variant(std::string("a\0b", 3)),
       EncodableValue(std::string("a\0b", 3))},
      {"vector", Variant(std::vector<Variant>{Variant(int64_t{1})}),
       EncodableValue()},
      {"map", Variant(nested),
       EncodableValue(EncodableMap{
           {EncodableValue("inner"), EncodableValue(int64_t{7})}})},
      {"static blob", Variant::FromStaticBlob(bytes, sizeof(bytes)),
       EncodableValue(std::vector<uint8_t>{1, 2, 0xff})},
      {"mutable blob", Variant::FromMutableBlob(bytes, sizeof(bytes)),
       EncodableValue(std::vector<uint8_t>{1, 2, 0xff})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ValueFromVariant(c.variant), c.value) << c.what;
  }
}

TEST(MapFromVariantMapTest, KeysThatConvertAlikeKeepTheLaterValue) {
  // Two vector keys both become null: the later entry (in the map's
  // order) wins.
  std::map<Variant, Variant> map;
  // Variant's own ordering keeps the two vector keys apart, so the input has three entries; only
  // their conversion makes both keys null.
  map[Variant(std::vector<Variant>{Variant(int64_t{1})})] = Variant("first");
  map[Variant(std::vector<Variant>{Variant(int64_t{2})})] = Variant("second");
  // An empty vector as a value also becomes null, not an empty list.
  map[Variant("list")] = Variant(std::vector<Variant>{});
  EncodableMap converted = MapFromVariantMap(map);
  // Three entries in, two out: the two vector keys merged into the one null key.
  ASSERT_EQ(converted.size(), 2u);
  EXPECT_EQ(converted[EncodableValue()], EncodableValue("second"));
  EXPECT_EQ(converted[EncodableValue("list")], EncodableValue());
}

// A default-constructed User is bound to no user data; its record must still have empty texts
// rather than null, false flags, zero timestamps, the two optional fields null and no providers.
TEST(UserConversionsTest, AUserBoundToNothingIsEmpty) {
  const auth::User nobody;
  const PigeonUserInfo info = UserInfoFromUser(nobody);
  EXPECT_EQ(info.uid(), "");
  EXPECT_EQ(info.email(), "");
  EXPECT_EQ(info.photo_url(), "");
  EXPECT_FALSE(info.is_anonymous());
  EXPECT_FALSE(info.is_email_verified());
  EXPECT_EQ(info.creation_timestamp(), 0);
  EXPECT_EQ(info.last_sign_in_timestamp(), 0);
  EXPECT_EQ(info.tenant_id(), std::nullopt);
  EXPECT_EQ(info.refresh_token(), std::nullopt);
  EXPECT_TRUE(ProviderDataList(nobody).empty());

  // Of the seven encoded positions only the first holds the token "t"; positions 1 to 6 are null.
  const PigeonIdTokenResult token = IdTokenResultFromToken("t");
  const EncodableList list = token.EncodeToList();
  ASSERT_EQ(list.size(), 7u);
  EXPECT_EQ(list[0], EncodableValue("t"));
  for (size_t i = 1; i < list.size(); ++i) EXPECT_TRUE(list[i].IsNull()) << i;
}

// EncodableMap is ordered, so walking it gives the keys sorted; the fixed list of eight shows no
// key is added or dropped.
TEST(UserConversionsTest, ProviderMapHasItsEightEntriesInKeyOrder) {
  auth::UserInfoData data;
  data.uid = "fed-1";
  data.email = "e@example.com";
  data.provider_id = "google.com";
  const EncodableMap map = ProviderMap(auth::UserInfoInterfaceImpl(data));
  std::vector<std::string> keys;
  // std::get throws if a key is not a string, which fails the test.
  for (const auto& [key, value] : map)
    keys.push_back(std::get<std::string>(key));
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "displayName", "email", "isAnonymous", "isEmailVerified",
                      "phoneNumber", "photoUrl", "providerId", "uid"}));
  // A field never set on `data` comes out as an empty string, not null, while isEmailVerified
  // comes out true with nothing set for it here.
  EXPECT_EQ(map.at(EncodableValue("displayName")), EncodableValue(""));
  EXPECT_EQ(map.at(EncodableValue("isEmailVerified")), EncodableValue(true));
  EXPECT_EQ(map.at(EncodableValue("uid")), EncodableValue("fed-1"));
}

}  // namespace
}  // namespace firebase_auth_windows
