// The core records read leniently and nest the Core way; their serializer
// byte for byte.
#include "bridges/core/records.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "bridges/core/host_api.h"
#include "bridges/pigeon/wire.h"
#include "testing/messenger_harness.h"
#include "testing/wire_bytes.h"

namespace firebase_core_windows {
namespace {

using firebase::test::DecodeMessage;
using firebase::test::EncodeMessage;
using flutter::CustomEncodableValue;
using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;
namespace wire = firebase::test::wire;

// The serializer under test, passed to the harness encoder and decoder in every golden check
// below.
const flutter::StandardCodecSerializer* Core() {
  return &FirebaseCoreHostApiCodecSerializer::GetInstance();
}

// Builds a list of string values in which a null pointer becomes a null value, so {"a", nullptr}
// gives ["a", null] and expected lists stay short.
EncodableList Strings(std::initializer_list<const char*> texts) {
  EncodableList list;
  for (const char* text : texts) {
    list.push_back(text ? EncodableValue(text) : EncodableValue());
  }
  return list;
}

TEST(PigeonFirebaseOptionsTest, DecodesLeniently) {
  // Every position as sent, then read back.
  PigeonFirebaseOptions full = PigeonFirebaseOptions::DecodeFromList(
      Strings({"k", "a", "s", "p", "4", "5", "6", "7", "8", "9", "10", "11",
               "12", "13"}));
  // Fourteen strings in and the same fourteen out: decoding then encoding keeps every position and
  // its order.
  EXPECT_EQ(full.EncodeToList(),
            Strings({"k", "a", "s", "p", "4", "5", "6", "7", "8", "9", "10",
                     "11", "12", "13"}));

  // A number where a string belongs leaves the member at its default.
  EncodableList odd = Strings({"k", "a", "s", "p", nullptr, "db"});
  // Position 0 gets an integer, position 3 a boolean and position 4 a list; each must leave its
  // member at the default rather than fail the decode.
  odd[0] = EncodableValue(42);
  odd[3] = EncodableValue(true);
  odd[4] = EncodableValue(EncodableList{});
  PigeonFirebaseOptions options = PigeonFirebaseOptions::DecodeFromList(odd);
  // The api key falls back to an empty string while the auth domain falls back to nullopt, which
  // shows the two kinds of default.
  EXPECT_EQ(options.api_key(), "");
  EXPECT_EQ(options.app_id(), "a");
  EXPECT_EQ(options.project_id(), "");
  EXPECT_EQ(options.auth_domain(), std::nullopt);
  EXPECT_EQ(options.database_url(), "db");
  // The list stopped at position 5: the rest reads as null, and encoding
  // writes all fourteen positions again.
  EXPECT_EQ(options.storage_bucket(), std::nullopt);
  // Encoding writes the defaults back: "" at positions 0 and 3, and null at every unset optional
  // position, fourteen entries in all.
  EXPECT_EQ(options.EncodeToList(),
            Strings({"", "a", "s", "", nullptr, "db", nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr, nullptr}));
  // An empty list decodes to the same record as the default constructor.
  EXPECT_EQ(PigeonFirebaseOptions::DecodeFromList({}).EncodeToList(),
            PigeonFirebaseOptions().EncodeToList());
}

TEST(PigeonInitializeResponseTest, DecodesLenientlyAndNestsOptionsAsAList) {
  EncodableList options = Strings({"k", "a", "s", "p"});
  // The options arrive as a bare four-element list at position 1, and that is enough to build the
  // nested options record.
  PigeonInitializeResponse response = PigeonInitializeResponse::DecodeFromList(
      {EncodableValue("n"), EncodableValue(options), EncodableValue(true),
       EncodableValue(EncodableMap{{EncodableValue("x"), EncodableValue(1)}})});
  EXPECT_EQ(response.name(), "n");
  EXPECT_EQ(response.options().project_id(), "p");
  EXPECT_EQ(response.optional_flag(), true);
  EXPECT_EQ(response.extra_values().size(), 1u);

  // Options as a coded record are not a list: left at their default.
  response = PigeonInitializeResponse::DecodeFromList(
      {EncodableValue(7),
       CustomEncodableValue(PigeonFirebaseOptions::DecodeFromList(options)),
       EncodableValue("yes")});
  // Every position is wrong here: an integer name, a coded record where a list belongs, a string
  // flag, and no fourth position. Each one leaves its member at the default.
  EXPECT_EQ(response.name(), "");
  EXPECT_EQ(response.options().api_key(), "");
  EXPECT_EQ(response.optional_flag(), std::nullopt);
  EXPECT_TRUE(response.extra_values().empty());
}

// The expected wire bytes of an options record as a bare fourteen-element list: the given api key,
// "a", "s", "p", a null, the database url or null, then eight nulls.
wire::Bytes OptionsBytes(const char* api_key, const char* database_url) {
  return wire::List({wire::String(api_key), wire::String("a"),
                     wire::String("s"), wire::String("p"), wire::Null(),
                     database_url ? wire::String(database_url) : wire::Null(),
                     wire::Null(), wire::Null(), wire::Null(), wire::Null(),
                     wire::Null(), wire::Null(), wire::Null(), wire::Null()});
}

TEST(FirebaseCoreHostApiCodecSerializerTest, GoldenBytes) {
  PigeonFirebaseOptions options("k", "a", "s", "p");
  options.set_database_url("d");
  // Code 128 comes first, followed directly by the options list.
  EXPECT_EQ(EncodeMessage(CustomEncodableValue(options), Core()),
            wire::Concat({{128}, OptionsBytes("k", "d")}));

  // The response nests its options as a plain list, without a code.
  PigeonInitializeResponse response("n", options, EncodableMap());
  // Code 129 comes first, then the response list. Its nested options carry no 128 code, the unset
  // flag is null, and the empty map comes last.
  const wire::Bytes response_bytes =
      wire::Concat({{129},
                    wire::List({wire::String("n"), OptionsBytes("k", "d"),
                                wire::Null(), wire::Map({})})});
  EXPECT_EQ(EncodeMessage(CustomEncodableValue(response), Core()),
            response_bytes);

  // Decoding the golden bytes again must give a value that ReadAs turns back into the response,
  // with equal options.
  std::unique_ptr<EncodableValue> decoded =
      DecodeMessage(response_bytes, Core());
  ASSERT_TRUE(decoded);
  std::optional<PigeonInitializeResponse> read =
      pigeon::ReadAs<PigeonInitializeResponse>(*decoded);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->options().EncodeToList(), options.EncodeToList());
}

TEST(FirebaseCoreHostApiCodecSerializerTest, CodeMustBeFollowedByAList) {
  for (uint8_t code : {128, 129}) {
    // A code followed by a value that is not a list makes the whole decode fail.
    EXPECT_EQ(DecodeMessage({code, 7, 1, 'x'}, Core()), nullptr) << +code;
    // The same holds when the coded value sits inside a list: the outer list fails with it.
    EXPECT_EQ(DecodeMessage(wire::List({wire::String("a"), {code, 0}}), Core()),
              nullptr)
        << +code;
    // Short lists are fine: the records read leniently.
    EXPECT_NE(DecodeMessage(wire::Record(code, {wire::String("k")}), Core()),
              nullptr)
        << +code;
  }
}

}  // namespace
}  // namespace firebase_core_windows
