// The authentication records through their serializers, byte for byte:
// field lists, type codes, strict decoding and integer widening.
#include "bridges/auth/records.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "bridges/auth/host_api.h"
#include "bridges/pigeon/wire.h"
#include "testing/messenger_harness.h"
#include "testing/wire_bytes.h"

namespace firebase_auth_windows {
namespace {

using firebase::test::DecodeMessage;
using firebase::test::EncodeMessage;
using flutter::CustomEncodableValue;
using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;
using pigeon::ReadAs;
namespace wire = firebase::test::wire;

// Both serializers are checked in the first and second tests, and the credential test encodes
// through one and re-encodes through the other, expecting the same bytes.
const flutter::StandardCodecSerializer* Host() {
  return &FirebaseAuthHostApiCodecSerializer::GetInstance();
}
const flutter::StandardCodecSerializer* User() {
  return &FirebaseAuthUserHostApiCodecSerializer::GetInstance();
}

// A record as the interface code would send it: its code and its list.
template <typename Record>
std::optional<Record> Decode(const wire::Bytes& bytes) {
  // The message is read with the Host serializer; an unreadable message yields null and becomes
  // nullopt here, so callers can assert on the optional alone.
  std::unique_ptr<EncodableValue> value = DecodeMessage(bytes, Host());
  if (!value) return std::nullopt;
  return ReadAs<Record>(*value);
}

// Each case gives one type code and the smallest accepted field list. Nested records (129 holding
// 130, 142 holding 143) are themselves complete, so only the outer list's length is under test
// when a field is dropped.
TEST(AuthRecordsTest, EveryCodeReadsAFullListOfItsRecord) {
  // For each code, its field count and a list of that many nulls but with
  // every required position filled: each must decode through both
  // serializers, and one value fewer must not.
  const struct {
    uint8_t code;
    std::initializer_list<wire::Bytes> fields;
  } cases[] = {
      {128, {wire::String("app"), wire::Null(), wire::Null()}},
      {129, {wire::Int32(2), wire::Record(130, {wire::Null(), wire::Null()})}},
      {130, {wire::Null(), wire::Null()}},
      {131,
       {wire::String("u"), wire::Null(), wire::Bool(true), wire::Null(),
        wire::Null(), wire::Bool(false), wire::Null(), wire::Null()}},
      {132,
       {wire::Bool(false), wire::Null(), wire::Null(), wire::Null(),
        wire::Null()}},
      {133,
       {wire::String("p"), wire::String("m"), wire::Int64(1), wire::Null()}},
      {134,
       {wire::Bool(true), wire::Null(), wire::Null(), wire::Null(),
        wire::Null()}},
      {135,
       {wire::Null(), wire::Null(), wire::Null(), wire::Null(), wire::Null(),
        wire::Null(), wire::Null()}},
      {137, {wire::String("s")}},
      {138, {wire::String("v"), wire::String("c")}},
      {139, {wire::String("p"), wire::Null(), wire::Null()}},
      {140,
       {wire::Null(), wire::Null(), wire::Null(), wire::Null(),
        wire::String("k")}},
      {141, {wire::Null(), wire::Null(), wire::Null()}},
      {142,
       {wire::Record(143, {wire::String("u"), wire::Null(), wire::Null(),
                           wire::Null(), wire::Null(), wire::Bool(false),
                           wire::Bool(false), wire::Null(), wire::Null(),
                           wire::Null(), wire::Null(), wire::Null()}),
        wire::List({})}},
      {143,
       {wire::String("u"), wire::Null(), wire::Null(), wire::Null(),
        wire::Null(), wire::Bool(false), wire::Bool(true), wire::Null(),
        wire::Null(), wire::Null(), wire::Null(), wire::Null()}},
      {144, {wire::Null(), wire::Null(), wire::Bool(true), wire::Bool(false)}},
      {145,
       {wire::Null(), wire::Int32(30), wire::Null(), wire::Null(), wire::Null(),
        wire::Null()}},
  };
  // Two things are checked per code. First, the full list decodes to a custom value through both
  // serializers and survives a write-and-read cycle. Second, the same list minus its last field is
  // rejected.
  for (const auto& c : cases) {
    const wire::Bytes bytes = wire::Record(c.code, c.fields);
    // Both serializers must accept every code listed, so a record added to only one of them fails
    // here.
    for (const auto* serializer : {Host(), User()}) {
      std::unique_ptr<EncodableValue> value = DecodeMessage(bytes, serializer);
      ASSERT_TRUE(value) << int{c.code};
      ASSERT_TRUE(std::holds_alternative<CustomEncodableValue>(*value));
      // Written back: the same code, and every 32-bit integer widened.
      const wire::Bytes again = EncodeMessage(*value, serializer);
      // A written record starts with its type code, so the first byte must equal the case's code
      // even after 32-bit integers have been rewritten as 64-bit ones.
      EXPECT_EQ(again[0], c.code);
      EXPECT_TRUE(DecodeMessage(again, serializer)) << int{c.code};
    }
    // The short list drops the last field, so for code 137 it is empty and for code 145 it keeps
    // five of six values.
    std::vector<wire::Bytes> shorter(c.fields.begin(), c.fields.end() - 1);
    wire::Bytes short_bytes = {c.code};
    // An empty list's encoding is the list tag followed by a one-byte count. Overwriting that
    // count and appending the fields builds a list without a list helper that takes a vector. For
    // example, code 138 gives {138, list tag, 1, the bytes of "v"}. One byte suffices because the
    // standard codec stores sizes under 254 in a single byte.
    wire::Bytes list = wire::List({});
    list[1] = static_cast<uint8_t>(shorter.size());
    for (const auto& field : shorter)
      list.insert(list.end(), field.begin(), field.end());
    short_bytes.insert(short_bytes.end(), list.begin(), list.end());
    // Only the Host serializer is checked for the short list.
    EXPECT_EQ(DecodeMessage(short_bytes, Host()), nullptr) << int{c.code};
  }
}

// Each case breaks a single position's type, or replaces the list with a string. Any one such
// mismatch must reject the whole message rather than leave a field unset.
TEST(AuthRecordsTest, TypeErrorsMakeTheMessageUnreadable) {
  const struct {
    const char* what;
    wire::Bytes bytes;
  } cases[] = {
      {"app with a 32-bit integer at position 1",
       wire::Record(128, {wire::String("a"), wire::Int32(1), wire::Null()})},
      {"app with a null name",
       wire::Record(128, {wire::Null(), wire::Null(), wire::Null()})},
      {"profile flag as an integer",
       wire::Record(144, {wire::Null(), wire::Null(), wire::Int32(1),
                          wire::Bool(false)})},
      {"an int64 position holding a string",
       wire::Record(145, {wire::Null(), wire::String("30"), wire::Null(),
                          wire::Null(), wire::Null(), wire::Null()})},
      {"the enumeration as a 64-bit integer",
       wire::Record(129, {wire::Int64(1),
                          wire::Record(130, {wire::Null(), wire::Null()})})},
      {"a nested record as a plain list",
       wire::Record(
           129, {wire::Int32(1), wire::List({wire::Null(), wire::Null()})})},
      {"a nested record of another type",
       wire::Record(141, {wire::Record(130, {wire::Null(), wire::Null()}),
                          wire::Null(), wire::Null()})},
      {"a double position holding an integer",
       wire::Record(136, {wire::Null(), wire::Int32(1), wire::Null(),
                          wire::String("u"), wire::Null()})},
      {"a list position holding a map",
       wire::Record(139, {wire::String("p"), wire::Map({}), wire::Null()})},
      {"a code followed by a string", wire::Concat({{128}, wire::String("a")})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeMessage(c.bytes, Host()), nullptr) << c.what;
    // Wrapped as the only element of a plain list, the bad record must still reject the entire
    // message through the User serializer. A failure inside a nested value therefore propagates
    // outward instead of yielding a list with a null element.
    EXPECT_EQ(DecodeMessage(wire::List({c.bytes}), User()), nullptr) << c.what;
  }
}

TEST(AuthRecordsTest, DoublePositionRoundTrips) {
  // Code 136 (its required double is aligned in the message, so it is
  // written by the codec rather than by hand).
  PigeonMultiFactorInfo info(1.5, "u");
  info.set_factor_id("phone");
  // Encoding is done by the codec, so this test relies on the serializer's own layout of the
  // double rather than a hand-built byte sequence.
  const wire::Bytes bytes = EncodeMessage(CustomEncodableValue(info), Host());
  EXPECT_EQ(bytes[0], 136);
  std::optional<PigeonMultiFactorInfo> decoded =
      Decode<PigeonMultiFactorInfo>(bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->enrollment_timestamp(), 1.5);
  EXPECT_EQ(decoded->uid(), "u");
  EXPECT_EQ(decoded->factor_id(), "phone");
  // Fields never set come back as nullopt, not as an empty string.
  EXPECT_EQ(decoded->display_name(), std::nullopt);
}

// The timeout arrives as a 32-bit -30 and the token as a 64-bit 2^40. Both must read back as
// 64-bit values with sign and magnitude intact.
TEST(AuthRecordsTest, Int64PositionsWidenThirtyTwoBitValues) {
  std::optional<PigeonVerifyPhoneNumberRequest> request =
      Decode<PigeonVerifyPhoneNumberRequest>(wire::Record(
          145, {wire::String("+1"), wire::Int32(-30), wire::Int64(1LL << 40),
                wire::Null(), wire::Null(), wire::Null()}));
  ASSERT_TRUE(request);
  EXPECT_EQ(request->timeout(), -30);
  EXPECT_EQ(request->force_resending_token(), 1LL << 40);
  EXPECT_EQ(request->phone_number(), "+1");
  // Written back as 64-bit values.
  EXPECT_EQ(EncodeMessage(CustomEncodableValue(*request), Host()),
            wire::Record(145, {wire::String("+1"), wire::Int64(-30),
                               wire::Int64(1LL << 40), wire::Null(),
                               wire::Null(), wire::Null()}));
}

TEST(AuthRecordsTest, ActionCodeOperationTravelsAsItsIndex) {
  // The enumerators in the interface code's order; an index beyond them is
  // carried as it came, and every index goes back as the same 32-bit value.
  const struct {
    int32_t index;
    ActionCodeInfoOperation operation;
  } cases[] = {
      {0, ActionCodeInfoOperation::kUnknown},
      {1, ActionCodeInfoOperation::kPasswordReset},
      {4, ActionCodeInfoOperation::kEmailSignIn},
      {6, ActionCodeInfoOperation::kRevertSecondFactorAddition},
      {42, static_cast<ActionCodeInfoOperation>(42)},
  };
  // Each index must decode to its enumerator and re-encode to identical bytes. This holds for 42,
  // which names no enumerator and is cast straight from the integer.
  for (const auto& c : cases) {
    const wire::Bytes bytes = wire::Record(
        129, {wire::Int32(c.index),
              wire::Record(130, {wire::String("a@b.c"), wire::Null()})});
    std::optional<PigeonActionCodeInfo> info =
        Decode<PigeonActionCodeInfo>(bytes);
    ASSERT_TRUE(info) << c.index;
    EXPECT_EQ(info->operation(), c.operation) << c.index;
    EXPECT_EQ(EncodeMessage(CustomEncodableValue(*info), Host()), bytes);

    PigeonActionCodeInfoData data;
    data.set_email("a@b.c");
    // A record built in code from the enumerator must give the same bytes as one decoded from the
    // wire, including for the out-of-range value.
    EXPECT_EQ(EncodeMessage(
                  CustomEncodableValue(PigeonActionCodeInfo(c.operation, data)),
                  Host()),
              bytes);
  }
  // A default-constructed record carries index 0.
  EXPECT_EQ(PigeonActionCodeInfo().operation(),
            ActionCodeInfoOperation::kUnknown);
}

TEST(AuthRecordsTest, UserCredentialNestsThreeCodesOuterFirst) {
  PigeonUserInfo info("uid-1", false, true);
  // Empty strings set explicitly are written as String(""), not Null. The two positions never set,
  // after the provider id, stay Null in info_bytes.
  info.set_email("");
  info.set_display_name("Ann");
  info.set_photo_url("");
  info.set_phone_number("");
  info.set_provider_id("firebase");
  // The timestamps are written as Int64 even though they are small, matching the 64-bit positions.
  info.set_creation_timestamp(5);
  info.set_last_sign_in_timestamp(6);
  PigeonUserDetails details(info, EncodableList{});
  PigeonAdditionalUserInfo additional(false);
  additional.set_provider_id("password");
  additional.set_username("");
  additional.set_profile(EncodableMap{});
  PigeonUserCredential credential;
  credential.set_user(details);
  credential.set_additional_user_info(additional);

  const wire::Bytes info_bytes = wire::Record(
      143, {wire::String("uid-1"), wire::String(""), wire::String("Ann"),
            wire::String(""), wire::String(""), wire::Bool(false),
            wire::Bool(true), wire::String("firebase"), wire::Null(),
            wire::Null(), wire::Int64(5), wire::Int64(6)});
  const wire::Bytes bytes = wire::Record(
      141, {wire::Record(142, {info_bytes, wire::List({})}),
            wire::Record(132, {wire::Bool(false), wire::String("password"),
                               wire::String(""), wire::Null(), wire::Map({})}),
            wire::Null()});
  // The outer code 141 comes first, then 142 nesting 143, then 132; the unset third field of 141
  // is Null.
  EXPECT_EQ(EncodeMessage(CustomEncodableValue(credential), User()), bytes);

  // Copies are deep, and decoding gives the same record back.
  PigeonUserCredential copy = credential;
  // After the original's user is cleared, the copy still holds "Ann", so copying duplicates the
  // nested user record rather than sharing it.
  credential.set_user(nullptr);
  ASSERT_NE(copy.user(), nullptr);
  EXPECT_EQ(copy.user()->user_info().display_name(), "Ann");
  std::optional<PigeonUserCredential> decoded =
      Decode<PigeonUserCredential>(bytes);
  ASSERT_TRUE(decoded);
  // Re-encoding through the Host serializer reproduces the bytes produced by the User serializer.
  EXPECT_EQ(EncodeMessage(CustomEncodableValue(*decoded), Host()), bytes);
}

}  // namespace
}  // namespace firebase_auth_windows
