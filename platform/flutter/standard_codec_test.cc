// The standard message format byte for byte, a protocol extension with
// records, and messages built to hurt the reader.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/flutter/byte_buffer_streams.h"
#include "platform/flutter/encodable_value.h"
#include "platform/flutter/standard_codec_serializer.h"
#include "platform/flutter/standard_message_codec.h"
#include "testing/wire_bytes.h"

namespace flutter {
namespace {

using Bytes = std::vector<uint8_t>;
using ::firebase::test::wire::Concat;
using ::testing::HasSubstr;

// Encodes through the codec cached for serializer, or the plain codec when it is null, and
// dereferences the result, so the codec must produce bytes for every value passed here.
Bytes Encode(const EncodableValue& value,
             const StandardCodecSerializer* serializer = nullptr) {
  return *StandardMessageCodec::GetInstance(serializer).EncodeMessage(value);
}

// Returns no value when the serializer marks the message unreadable, and a null value, not no
// value, for empty bytes.
std::unique_ptr<EncodableValue> Decode(
    const Bytes& bytes, const StandardCodecSerializer* serializer = nullptr) {
  return StandardMessageCodec::GetInstance(serializer).DecodeMessage(bytes);
}

// Concatenates times copies of part. For example, Repeat({12, 1}, 3) gives {12, 1, 12, 1, 12, 1},
// and zero times gives an empty vector.
Bytes Repeat(const Bytes& part, size_t times) {
  Bytes all;
  for (size_t i = 0; i < times; ++i)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

// 1.0 and 2.5 as little-endian IEEE 754 doubles.
const Bytes kOne = {0, 0, 0, 0, 0, 0, 0xf0, 0x3f};
const Bytes kTwoAndHalf = {0, 0, 0, 0, 0, 0, 0x04, 0x40};

// Describes one case checked both ways: value must encode to exactly bytes, and bytes must decode
// back to an equal value. name labels any failure.
struct Golden {
  const char* name;
  EncodableValue value;
  Bytes bytes;
};

// Every type, and alignment measured from the start of the message.
TEST(StandardCodecTest, GoldenBytes) {
  // Padding counts from offset 0 of the message, so the same double needs different padding in
  // different places. Alone, type 6 sits at offset 0 and seven zeros bring the double to offset 8.
  // After a list header and true, type 6 sits at offset 3 and four zeros suffice. After the string
  // abc it sits at offset 7 and needs none. A size of 0 still pads, as the empty float64 array
  // shows.
  const Golden goldens[] = {
      {"null", EncodableValue(), {0}},
      {"true", EncodableValue(true), {1}},
      {"false", EncodableValue(false), {2}},
      {"int32", EncodableValue(int32_t{-2}), {3, 0xfe, 0xff, 0xff, 0xff}},
      {"int64",
       EncodableValue(int64_t{0x0102030405060708}),
       {4, 8, 7, 6, 5, 4, 3, 2, 1}},
      {"small int64 stays int64",
       EncodableValue(int64_t{1}),
       {4, 1, 0, 0, 0, 0, 0, 0, 0}},
      {"double aligned to 8", EncodableValue(1.0),
       Concat({{6, 0, 0, 0, 0, 0, 0, 0}, kOne})},
      {"string", EncodableValue("hé"), {7, 3, 'h', 0xc3, 0xa9}},
      {"empty string", EncodableValue(""), {7, 0}},
      {"uint8 array",
       EncodableValue(std::vector<uint8_t>{1, 2, 255}),
       {8, 3, 1, 2, 255}},
      {"int32 array aligned to 4",
       EncodableValue(std::vector<int32_t>{1, -1}),
       {9, 2, 0, 0, 1, 0, 0, 0, 0xff, 0xff, 0xff, 0xff}},
      {"int64 array aligned to 8",
       EncodableValue(std::vector<int64_t>{-1}),
       {10, 1, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff}},
      {"float64 array aligned to 8",
       EncodableValue(std::vector<double>{1.0, 2.5}),
       Concat({{11, 2, 0, 0, 0, 0, 0, 0}, kOne, kTwoAndHalf})},
      {"float32 array aligned to 4",
       EncodableValue(std::vector<float>{1.0f}),
       {14, 1, 0, 0, 0, 0, 0x80, 0x3f}},
      {"empty typed array still aligns",
       EncodableValue(std::vector<double>{}),
       {11, 0, 0, 0, 0, 0, 0, 0}},
      {"list",
       EncodableValue(EncodableList{EncodableValue(1), EncodableValue("a")}),
       {12, 2, 3, 1, 0, 0, 0, 7, 1, 'a'}},
      {"empty list", EncodableValue(EncodableList{}), {12, 0}},
      {"map",
       EncodableValue(
           EncodableMap{{EncodableValue("a"), EncodableValue(true)}}),
       {13, 1, 7, 1, 'a', 1}},
      {"nested list and map",
       EncodableValue(EncodableList{EncodableValue(EncodableMap{
           {EncodableValue(1), EncodableValue(EncodableList{})}})}),
       {12, 1, 13, 1, 3, 1, 0, 0, 0, 12, 0}},
      // The offset of a double inside a list decides its padding.
      {"double after odd offset",
       EncodableValue(EncodableList{EncodableValue(true), EncodableValue(1.0)}),
       Concat({{12, 2, 1, 6, 0, 0, 0, 0}, kOne})},
      {"double already aligned",
       EncodableValue(
           EncodableList{EncodableValue("abc"), EncodableValue(2.5)}),
       Concat({{12, 2, 7, 3, 'a', 'b', 'c', 6}, kTwoAndHalf})},
      {"float64 array after odd offset",
       EncodableValue(EncodableList{EncodableValue(7),
                                    EncodableValue(std::vector<double>{1.0})}),
       Concat({{12, 2, 3, 7, 0, 0, 0, 11, 1, 0, 0, 0, 0, 0, 0, 0}, kOne})},
      {"int32 array after odd offset",
       EncodableValue(EncodableList{EncodableValue(true),
                                    EncodableValue(std::vector<int32_t>{7})}),
       {12, 2, 1, 9, 1, 0, 0, 0, 7, 0, 0, 0}},
  };
  // Encode and decode are checked separately, so a mismatch in either direction is reported under
  // the case name.
  for (const Golden& golden : goldens) {
    SCOPED_TRACE(golden.name);
    EXPECT_EQ(Encode(golden.value), golden.bytes);
    std::unique_ptr<EncodableValue> decoded = Decode(golden.bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, golden.value);
  }
}

// Sizes below 254 take one byte; up to 0xFFFF, 254 and two bytes; beyond,
// 255 and four bytes.
TEST(StandardCodecTest, SizePrefixBoundaries) {
  // The size after the marker is little-endian. 254 in two bytes is {254, 0} and 65536 in four
  // bytes is {0, 0, 1, 0}. 65535 is the largest size the two-byte form carries.
  const struct {
    size_t size;
    Bytes prefix;
  } cases[] = {
      {253, {253}},
      {254, {254, 254, 0}},
      {65535, {254, 0xff, 0xff}},
      {65536, {255, 0, 0, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    EncodableValue text{std::string(c.size, 'x')};
    Bytes bytes = Encode(text);
    // The total is one type byte, the prefix, and one byte per character, e.g. 1 + 3 + 254 = 258
    // for the 254-character case.
    ASSERT_EQ(bytes.size(), 1 + c.prefix.size() + c.size);
    EXPECT_EQ(Bytes(bytes.begin() + 1, bytes.begin() + 1 + c.prefix.size()),
              c.prefix);
    EXPECT_EQ(*Decode(bytes), text);

    // The same prefix counts elements, not bytes, for lists and arrays.
    EncodableValue list{EncodableList(c.size, EncodableValue())};
    bytes = Encode(list);
    EXPECT_EQ(Bytes(bytes.begin() + 1, bytes.begin() + 1 + c.prefix.size()),
              c.prefix);
    EXPECT_EQ(*Decode(bytes), list);
    // Doubles get only a round trip, because their padding depends on the prefix length: 1, 3 or 5
    // bytes puts the first element at a different offset.
    EncodableValue doubles{std::vector<double>(c.size, 0.5)};
    EXPECT_EQ(*Decode(Encode(doubles)), doubles);
  }
}

// Type 5 carries its digits as a sized string and decodes to a string value holding the same text.
TEST(StandardCodecTest, LargeIntReadsAsItsText) {
  EXPECT_EQ(*Decode({5, 3, '1', 'f', 'a'}), EncodableValue("1fa"));
}

// Random values of every type, nested, survive a round trip unchanged.
class ValueGenerator {
 public:
  // A fixed seed makes every run generate the same sequence of values, so a failure can be
  // reproduced.
  explicit ValueGenerator(uint32_t seed) : random_(seed) {}

  // Kinds 0 to 10 are leaves, and 11 and 12 are the list and the map. At depth 0 only Pick(11)
  // runs, so recursion stops and Make(4) nests at most five levels, far below kMaxDepth.
  EncodableValue Make(int depth) {
    // Containers half of the time while depth is left, so values nest.
    int kind = depth > 0 && Pick(2) == 0 ? 11 + Pick(2) : Pick(11);
    switch (kind) {
      case 0:
        return EncodableValue();
      case 1:
        return EncodableValue(Pick(2) == 0);
      case 2:
        return EncodableValue(static_cast<int32_t>(random_()));
      case 3:
        return EncodableValue(static_cast<int64_t>(Wide()));
      case 4:
        return EncodableValue(Double());
      case 5:
        return EncodableValue(Text());
      case 6:
        return EncodableValue(Array<uint8_t>());
      case 7:
        return EncodableValue(Array<int32_t>());
      case 8:
        return EncodableValue(Array<int64_t>());
      case 9:
        return EncodableValue(DoubleArray<double>());
      case 10:
        return EncodableValue(DoubleArray<float>());
      case 11: {
        EncodableList list;
        // Adds up to five elements, each one level shallower.
        for (int i = Pick(6); i > 0; --i) list.push_back(Make(depth - 1));
        return EncodableValue(std::move(list));
      }
      default: {
        EncodableMap map;
        // A generated key equal to an earlier one overwrites it, so a map may hold fewer entries
        // than were drawn.
        for (int i = Pick(6); i > 0; --i)
          map[Make(depth - 1)] = Make(depth - 1);
        return EncodableValue(std::move(map));
      }
    }
  }

 private:
  int Pick(int n) { return static_cast<int>(random_() % n); }
  // Joins two 32-bit draws into 64 bits, the first draw in the high half.
  uint64_t Wide() { return uint64_t{random_()} << 32 | random_(); }
  // Mixes edge cases that stress the byte layout (signed zero, infinity, the smallest subnormal
  // and a value near the double maximum) with finite values over a wide range of exponents. NaN is
  // not among them: it compares unequal to itself, so an equality round trip could not hold for
  // it.
  double Double() {
    const double specials[] = {
        0.0, -0.0, std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::denorm_min(), 1e308};
    // One draw in four takes a special value. Otherwise a 32-bit draw is shifted into [-2^31,
    // 2^31) and scaled by 2 to a power from -50 to 49.
    if (Pick(4) == 0) return specials[Pick(5)];
    return std::ldexp(static_cast<double>(random_()) - 2147483648.0,
                      Pick(100) - 50);
  }
  std::string Text() {
    // Lengths up to 299 cross the 254 boundary, so both the one-byte and the three-byte size
    // prefix are exercised. The characters are arbitrary bytes, zero included.
    std::string text(Pick(300), '\0');
    for (char& c : text) c = static_cast<char>(random_());
    return text;
  }
  template <typename T>
  std::vector<T> Array() {
    std::vector<T> values(Pick(20));
    for (T& v : values) v = static_cast<T>(Wide());
    return values;
  }
  template <typename T>
  std::vector<T> DoubleArray() {
    std::vector<T> values(Pick(20));
    for (T& v : values) v = static_cast<T>(Double());
    return values;
  }

  std::mt19937 random_;
};

TEST(StandardCodecTest, GeneratedValuesRoundTrip) {
  ValueGenerator generator(20240611);
  for (int i = 0; i < 300; ++i) {
    EncodableValue value = generator.Make(4);
    Bytes bytes = Encode(value);
    std::unique_ptr<EncodableValue> decoded = Decode(bytes);
    ASSERT_TRUE(decoded) << value;
    ASSERT_EQ(*decoded, value);
    // Re-encoding the decoded value must give identical bytes, which requires deterministic
    // encoding, including the order of map entries.
    ASSERT_EQ(Encode(*decoded), bytes);
  }
}

// --- A protocol with records, nested the way the core plugin nests them:
// each record a custom value (its code, then its field list); a record
// inside a record as a plain field list.

struct Options {
  std::string api_key;
  // project is written as null when absent, and FromList sets it only from a string field.
  std::optional<std::string> project;

  EncodableList ToList() const {
    return {EncodableValue(api_key),
            project ? EncodableValue(*project) : EncodableValue()};
  }
  // A missing field, or one of another type, keeps its default instead of failing, so a list of
  // any length reads.
  static Options FromList(const EncodableList& list) {
    Options options;
    if (list.size() > 0 && std::holds_alternative<std::string>(list[0])) {
      options.api_key = std::get<std::string>(list[0]);
    }
    if (list.size() > 1 && std::holds_alternative<std::string>(list[1])) {
      options.project = std::get<std::string>(list[1]);
    }
    return options;
  }
};

struct Response {
  std::string name;
  Options options;

  // Produces four fields: the name, the options as a plain list rather than a record, then a null
  // and an empty map that FromList never reads.
  EncodableList ToList() const {
    return {EncodableValue(name), EncodableValue(options.ToList()),
            EncodableValue(), EncodableValue(EncodableMap{})};
  }
  static Response FromList(const EncodableList& list) {
    Response response;
    if (list.size() > 0 && std::holds_alternative<std::string>(list[0])) {
      response.name = std::get<std::string>(list[0]);
    }
    if (list.size() > 1 && std::holds_alternative<EncodableList>(list[1])) {
      // Options arrive as a bare EncodableList, not a custom value, because ToList wrote them
      // without a record code.
      response.options = Options::FromList(std::get<EncodableList>(list[1]));
    }
    return response;
  }
};

class RecordSerializer : public StandardCodecSerializer {
 public:
  // The instance is created once and never deleted, so it outlives the codecs that GetInstance
  // caches per serializer for the life of the process.
  static const RecordSerializer& GetInstance() {
    static const RecordSerializer* instance = new RecordSerializer();
    return *instance;
  }

  // Writes code 128 or 129, then the record's field list through this same override, so a custom
  // value inside a field is also written as a record. Every other value goes to the base class.
  void WriteValue(const EncodableValue& value,
                  ByteStreamWriter* stream) const override {
    if (const auto* custom = std::get_if<CustomEncodableValue>(&value)) {
      if (custom->type() == typeid(Options)) {
        stream->WriteByte(128);
        WriteValue(EncodableValue(std::any_cast<Options>(*custom).ToList()),
                   stream);
        return;
      }
      if (custom->type() == typeid(Response)) {
        stream->WriteByte(129);
        WriteValue(EncodableValue(std::any_cast<Response>(*custom).ToList()),
                   stream);
        return;
      }
    }
    StandardCodecSerializer::WriteValue(value, stream);
  }

 protected:
  // Codes 128 and 129 read the next value through ReadValue, so the field list passes back through
  // this override and counts against kMaxDepth. Anything but a list after the code fails the whole
  // message. Every other code goes to the base reader.
  EncodableValue ReadValueOfType(uint8_t type,
                                 ByteStreamReader* stream) const override {
    if (type != 128 && type != 129) {
      return StandardCodecSerializer::ReadValueOfType(type, stream);
    }
    EncodableValue fields = ReadValue(stream);
    const auto* list = std::get_if<EncodableList>(&fields);
    if (list == nullptr) {
      stream->MarkUnreadable();  // a record code must be followed by a list
      return EncodableValue();
    }
    if (type == 128) return CustomEncodableValue(Options::FromList(*list));
    return CustomEncodableValue(Response::FromList(*list));
  }
};

TEST(StandardCodecTest, RecordsGolden) {
  const RecordSerializer* serializer = &RecordSerializer::GetInstance();
  Response first{"a", {"k", std::nullopt}};
  Response second{"b", {"", std::string("p")}};
  // Traces the first record's bytes. They are 129, a list of four (12, 4), the name as 7, 1, 'a',
  // the options as a plain list of two holding k and a null for the absent project, then a null,
  // and an empty map as 13, 0. The second record's empty api_key appears as 7, 0.
  EncodableValue reply(EncodableList{EncodableValue(EncodableList{
      CustomEncodableValue(first), CustomEncodableValue(second)})});
  // clang-format off
  const Bytes expected = {
      12, 1,                                       // the reply list
      12, 2,                                       // the list of records
      129, 12, 4, 7, 1, 'a', 12, 2, 7, 1, 'k', 0, 0, 13, 0,  // first
      129, 12, 4, 7, 1, 'b', 12, 2, 7, 0, 7, 1, 'p', 0, 13, 0};  // second
  // clang-format on
  EXPECT_EQ(Encode(reply, serializer), expected);

  std::unique_ptr<EncodableValue> decoded = Decode(expected, serializer);
  ASSERT_TRUE(decoded);
  const auto& records =
      std::get<EncodableList>(std::get<EncodableList>(*decoded)[0]);
  ASSERT_EQ(records.size(), 2u);
  Response read =
      std::any_cast<Response>(std::get<CustomEncodableValue>(records[1]));
  EXPECT_EQ(read.name, "b");
  EXPECT_EQ(read.options.project, "p");

  Options options{"key", std::nullopt};
  // A record at the top level is just its code followed by its field list.
  EXPECT_EQ(Encode(CustomEncodableValue(options), serializer),
            (Bytes{128, 12, 2, 7, 3, 'k', 'e', 'y', 0}));
  // The plain serializer knows no records.
  EXPECT_EQ(Decode({128, 12, 0})->index(), EncodableValue().index());
}

// --- Hostile messages.

std::string DecodeStderr(const Bytes& bytes,
                         std::unique_ptr<EncodableValue>* out,
                         const StandardCodecSerializer* serializer = nullptr) {
  ::testing::internal::CaptureStderr();
  *out = Decode(bytes, serializer);
  // Returns everything written to standard error during the decode, so tests can check the
  // diagnostics and keep them out of the log.
  return ::testing::internal::GetCapturedStderr();
}

// A declared size larger than what is left makes the message unreadable at
// once, whatever the type: nothing is allocated for it or read as zeros.
TEST(StandardCodecTest, OversizedDeclarationsAreUnreadable) {
  // In these cases, a list of 4 with 3 bytes left fails, since every element takes at least a type
  // byte. A map of 2 needs 4 bytes for keys and values but has 3. The int32 array pads offsets 2
  // and 3, fills 4 to 7 with its first element, and has only 3 bytes for the second. In the last
  // case a string declaring 9 bytes with 1 left, two levels down, sinks the whole message.
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"string of 4 billion", {7, 255, 0xff, 0xff, 0xff, 0xff, 'a'}},
      {"string one byte short", {7, 3, 'a', 'b'}},
      {"large int", {5, 2, '1'}},
      {"uint8 array", {8, 254, 0, 1, 1, 2, 3}},
      {"int32 array", {9, 2, 0, 0, 1, 0, 0, 0, 2, 0, 0}},
      {"int64 array of 4 billion", {10, 255, 0xff, 0xff, 0xff, 0xff, 0, 0}},
      {"float64 array", {11, 1, 0, 0, 0, 0, 0, 0, 1, 2, 3}},
      {"float32 array", {14, 2, 0, 0, 1, 2, 3, 4}},
      {"list of 4 billion", {12, 255, 0xff, 0xff, 0xff, 0xff, 0, 0, 0}},
      {"list longer than its bytes", {12, 4, 0, 0, 0}},
      {"map of 4 billion", {13, 255, 0xff, 0xff, 0xff, 0xff, 0, 0}},
      {"map needing two bytes an entry", {13, 2, 0, 0, 0}},
      {"deep inside a valid list", {12, 2, 1, 12, 1, 7, 9, 'x'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<EncodableValue> decoded;
    // The printed output is captured and discarded; only the missing value is asserted.
    DecodeStderr(c.bytes, &decoded);
    EXPECT_FALSE(decoded);
  }
  // Exactly enough bytes is fine.
  EXPECT_EQ(*Decode({13, 2, 0, 0, 1, 2}),
            EncodableValue(
                EncodableMap{{EncodableValue(), EncodableValue()},
                             {EncodableValue(true), EncodableValue(false)}}));
}

// A short read of a fixed-size value is reported and reads as zero; the
// message stays readable.
TEST(StandardCodecTest, ShortFixedSizeReadsReadZero) {
  // In these cases, the int32 finds 2 of its 4 bytes and reads 0. The double pads to offset 8 and
  // finds 1 of 8 bytes. Marker 254 finds one byte of its two-byte size, which reads as 0 and gives
  // an empty string. In the list, the short int32 reads 0, and the second element, with no bytes
  // left, reads as null.
  const struct {
    const char* name;
    Bytes bytes;
    EncodableValue expected;
  } cases[] = {
      {"int32", {3, 1, 2}, EncodableValue(int32_t{0})},
      {"int64", {4, 1}, EncodableValue(int64_t{0})},
      {"double", {6, 0, 0, 0, 0, 0, 0, 0, 1}, EncodableValue(0.0)},
      {"size prefix", {7, 254, 1}, EncodableValue("")},
      {"element after a short one",
       {12, 2, 3, 1},
       EncodableValue(
           EncodableList{EncodableValue(int32_t{0}), EncodableValue()})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<EncodableValue> decoded;
    std::string printed = DecodeStderr(c.bytes, &decoded);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, c.expected);
    EXPECT_THAT(printed,
                HasSubstr("Invalid read in StandardCodecByteStreamReader"));
  }
}

// Builds depth - 1 one-element lists wrapping an empty list. For example, NestedLists(3) is {12,
// 1, 12, 1, 12, 0}, whose innermost list sits at depth 3 as kMaxDepth counts it.
Bytes NestedLists(int depth) {
  return Concat({Repeat({12, 1}, depth - 1), {12, 0}});
}

TEST(StandardCodecTest, NestingDeeperThanTheLimitIsUnreadable) {
  // 256 levels is exactly kMaxDepth and must decode and re-encode unchanged; one more level fails.
  std::unique_ptr<EncodableValue> at_limit = Decode(NestedLists(256));
  ASSERT_TRUE(at_limit);
  EXPECT_EQ(Encode(*at_limit), NestedLists(256));
  EXPECT_FALSE(Decode(NestedLists(257)));
  // Each {13, 1, 0} is a one-entry map with a null key whose value is the next map, so 300 repeats
  // plus the final null nest 301 levels.
  EXPECT_FALSE(Decode(Concat({Repeat({13, 1, 0}, 300), {0}})));
  // Record codes recurse through the serializer too.
  EXPECT_FALSE(Decode(Bytes(100000, 128), &RecordSerializer::GetInstance()));
  // As with the run of 128 codes, where each code reads the next byte as another record, each
  // {129, 12, 1} wraps the next record in a record and a one-element list. That adds two levels
  // per repeat, far past 256.
  EXPECT_FALSE(Decode(Concat({Repeat({129, 12, 1}, 200), {12, 0}}),
                      &RecordSerializer::GetInstance()));
}

TEST(StandardCodecTest, RecordCodeWithoutListIsUnreadable) {
  const RecordSerializer* serializer = &RecordSerializer::GetInstance();
  // A string after the code is not a field list.
  EXPECT_FALSE(Decode({128, 7, 1, 'x'}, serializer));
  // The bad record inside the list fails the whole message, not just that element.
  EXPECT_FALSE(Decode({12, 2, 0, 129, 1}, serializer));
  EXPECT_FALSE(Decode({129}, serializer));  // and nothing after it
}

TEST(StandardCodecTest, UnknownTypeReadsNull) {
  std::unique_ptr<EncodableValue> decoded;
  // Type 15 is unknown, reads as null and consumes nothing more, so the following byte 1 becomes
  // the list's second element, true.
  std::string printed = DecodeStderr({12, 2, 15, 1}, &decoded);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, EncodableValue(EncodableList{EncodableValue(),
                                                   EncodableValue(true)}));
  EXPECT_EQ(printed,
            "Unknown type in StandardCodecSerializer::ReadValueOfType: 15\n");
}

TEST(StandardCodecTest, UnhandledCustomValueIsWrittenAsNull) {
  ::testing::internal::CaptureStderr();
  // The base serializer cannot write Options, so it prints a diagnostic and writes null in its
  // place. The list keeps its declared two elements: 12, 2, 0, 1.
  Bytes bytes = Encode(EncodableValue(
      EncodableList{CustomEncodableValue(Options{}), EncodableValue(true)}));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Unhandled custom type in StandardCodecSerializer::WriteValue. "
            "Custom types require codec extensions.\n");
  // The message stays well formed.
  EXPECT_EQ(bytes, (Bytes{12, 2, 0, 1}));
}

TEST(StandardCodecTest, EmptyMessageIsNull) {
  // A null pointer with size 0 is an empty message, which decodes to the null value rather than
  // failing.
  std::unique_ptr<EncodableValue> decoded =
      StandardMessageCodec::GetInstance().DecodeMessage(nullptr, 0);
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded->IsNull());
}

TEST(StandardCodecTest, OneCodecPerSerializer) {
  const StandardMessageCodec& plain = StandardMessageCodec::GetInstance();
  // A null serializer and the explicit plain serializer resolve to one cached codec, because
  // GetInstance replaces null before the lookup.
  EXPECT_EQ(&plain, &StandardMessageCodec::GetInstance(
                        &StandardCodecSerializer::GetInstance()));
  // A different serializer gets its own codec, and asking again returns that same codec.
  const StandardMessageCodec& records =
      StandardMessageCodec::GetInstance(&RecordSerializer::GetInstance());
  EXPECT_NE(&plain, &records);
  EXPECT_EQ(&records, &StandardMessageCodec::GetInstance(
                          &RecordSerializer::GetInstance()));
}

}  // namespace
}  // namespace flutter
