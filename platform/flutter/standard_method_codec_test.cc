/*
 * Checks the standard method codec's wire layout against literal bytes and its decoders against
 * malformed input. Text builds a short sized value, and Codec returns the shared plain instance.
 * DecodeOutcome runs a reply envelope through MethodResultFunctions callbacks into an Outcome, so
 * success, error and not-implemented replies compare as data, and a failed decode shows up as no
 * Outcome.
 */
#include "platform/flutter/standard_method_codec.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/flutter/method_result_functions.h"
#include "testing/wire_bytes.h"

namespace flutter {
namespace {

using Bytes = std::vector<uint8_t>;
using ::firebase::test::wire::Concat;

const StandardMethodCodec& Codec() {
  return StandardMethodCodec::GetInstance();
}

// Only for texts under 254 bytes, whose size fits the single-byte form; for example, Text(7, "m")
// is {7, 1, 'm'}.
Bytes Text(uint8_t type, const std::string& text) {
  Bytes bytes(text.begin(), text.end());
  bytes.insert(bytes.begin(), {type, static_cast<uint8_t>(text.size())});
  return bytes;
}

TEST(StandardMethodCodecTest, GoldenBytes) {
  // Null arguments are written as a null value, the trailing 0.
  MethodCall<EncodableValue> listen("listen", nullptr);
  EXPECT_EQ(*Codec().EncodeMethodCall(listen),
            Concat({Text(7, "listen"), {0}}));
  MethodCall<EncodableValue> call(
      "m", std::make_unique<EncodableValue>(EncodableList{EncodableValue(1)}));
  EXPECT_EQ(*Codec().EncodeMethodCall(call),
            (Bytes{7, 1, 'm', 12, 1, 3, 1, 0, 0, 0}));

  EXPECT_EQ(*Codec().EncodeSuccessEnvelope(), (Bytes{0, 0}));
  // The double is aligned from the start of the envelope, not of the value.
  EncodableValue one(1.0);
  // The type byte sits at offset 1, six zero bytes fill offsets 2 to 7, and the double occupies 8
  // to 15.
  EXPECT_EQ(*Codec().EncodeSuccessEnvelope(&one),
            (Bytes{0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f}));

  EXPECT_EQ(
      *Codec().EncodeErrorEnvelope("error", "No active stream to cancel"),
      Concat(
          {{1}, Text(7, "error"), Text(7, "No active stream to cancel"), {0}}));
  EncodableValue details(true);
  // The empty message is written as null (0) and the details true as 1.
  EXPECT_EQ(*Codec().EncodeErrorEnvelope("c", "", &details),
            (Bytes{1, 7, 1, 'c', 0, 1}));
}

TEST(StandardMethodCodecTest, DecodesMethodCalls) {
  MethodCall<EncodableValue> call(
      "cancel", std::make_unique<EncodableValue>(EncodableValue("why")));
  std::unique_ptr<MethodCall<EncodableValue>> decoded =
      Codec().DecodeMethodCall(*Codec().EncodeMethodCall(call));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->method_name(), "cancel");
  EXPECT_EQ(*decoded->arguments(), EncodableValue("why"));

  decoded = Codec().DecodeMethodCall(Text(7, "listen"));  // no arguments
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded->arguments()->IsNull());

  // {7, 200, 'x'} declares a 200-byte name with one byte present, and {12, 9, 0} declares nine
  // list elements with one byte present. Both make the stream unreadable.
  const Bytes not_calls[] = {
      {},                                  // nothing
      {3, 1, 0, 0, 0, 0},                  // name not a string
      {7, 200, 'x'},                       // name longer than the message
      Concat({Text(7, "m"), {12, 9, 0}}),  // arguments unreadable
  };
  for (const Bytes& bytes : not_calls) {
    EXPECT_FALSE(Codec().DecodeMethodCall(bytes));
  }
}

// value holds the success value or the error details, and stays empty when the callback received
// none.
struct Outcome {
  std::string kind;
  std::optional<EncodableValue> value;
  std::string code;
  std::string message;
};

std::optional<Outcome> DecodeOutcome(const Bytes& bytes) {
  Outcome outcome;
  MethodResultFunctions<> result(
      [&](const EncodableValue* value) {
        outcome.kind = "success";
        if (value) outcome.value = *value;
      },
      [&](const std::string& code, const std::string& message,
          const EncodableValue* details) {
        outcome.kind = "error";
        outcome.code = code;
        outcome.message = message;
        if (details) outcome.value = *details;
      },
      [&] { outcome.kind = "not implemented"; });
  // A false return from the decoder becomes no Outcome, which separates undecodable replies from
  // decoded ones.
  if (!Codec().DecodeAndProcessResponseEnvelope(bytes.data(), bytes.size(),
                                                &result)) {
    return std::nullopt;
  }
  return outcome;
}

TEST(StandardMethodCodecTest, DecodesEnvelopes) {
  EncodableValue value("v");
  std::optional<Outcome> outcome =
      DecodeOutcome(*Codec().EncodeSuccessEnvelope(&value));
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->kind, "success");
  EXPECT_EQ(outcome->value, value);

  EncodableValue details(EncodableList{EncodableValue(1)});
  outcome = DecodeOutcome(*Codec().EncodeErrorEnvelope("c", "m", &details));
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->kind, "error");
  EXPECT_EQ(outcome->code, "c");
  EXPECT_EQ(outcome->message, "m");
  EXPECT_EQ(outcome->value, details);

  outcome = DecodeOutcome({});
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->kind, "not implemented");

  // In the last case, marker 255 is followed by the little-endian size 16777216 with no element
  // bytes, so the stream is marked unreadable.
  const Bytes not_envelopes[] = {
      {2, 0},                    // unknown envelope kind
      {1, 3, 1, 0, 0, 0, 0, 0},  // error code not a string
      {1, 7, 1, 'c', 1, 0},      // error message not a string
      {0, 12, 255, 0, 0, 0, 1},  // value unreadable
  };
  for (const Bytes& bytes : not_envelopes) {
    EXPECT_FALSE(DecodeOutcome(bytes));
  }
}

}  // namespace
}  // namespace flutter
