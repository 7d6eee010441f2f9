// Field lists read leniently and strictly, and a serializer of strict
// records nested as custom values, byte for byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "bridges/pigeon/record_fields.h"
#include "bridges/pigeon/record_serializer.h"
#include "testing/messenger_harness.h"
#include "testing/wire_bytes.h"

namespace pigeon {
namespace {

using firebase::test::DecodeMessage;
using firebase::test::EncodeMessage;
using flutter::CustomEncodableValue;
using flutter::EncodableList;
using flutter::EncodableValue;
namespace wire = firebase::test::wire;

// Code 128: a required string and an optional 64-bit integer.
struct Leaf {
  // ExpectedType uses this name when it names the record in error texts.
  static constexpr char kRecordName[] = "Leaf";
  std::string name;
  std::optional<int64_t> count;

  // Strict with a field count of 2, so a one-value list, a null name, or a count that is neither a
  // 32-bit nor a 64-bit integer yields nothing.
  static std::optional<Leaf> DecodeFromList(const EncodableList& list) {
    Leaf leaf;
    FieldReader fields(list, 2, FieldReader::Mode::kStrict);
    fields.Required(0, &leaf.name);
    fields.Optional(1, &leaf.count);
    if (!fields.ok()) return std::nullopt;
    return leaf;
  }
  EncodableList EncodeToList() const {
    return {EncodableValue(name), ToWire(count)};
  }
};

// Code 129: a required Leaf, an optional Leaf held by pointer, a flag.
struct Branch {
  static constexpr char kRecordName[] = "Branch";
  Leaf leaf;
  // Held by pointer, so the unique_ptr overload of Optional fills it, and ToWire writes null when
  // it is empty.
  std::unique_ptr<Leaf> spare;
  bool flag = false;

  Branch() = default;
  // Deep-copies spare because std::any, and so CustomEncodableValue, needs a copyable type, and a
  // unique_ptr member would make Branch move-only.
  Branch(const Branch& other)
      : leaf(other.leaf),
        spare(other.spare ? std::make_unique<Leaf>(*other.spare) : nullptr),
        flag(other.flag) {}

  static std::optional<Branch> DecodeFromList(const EncodableList& list) {
    Branch branch;
    FieldReader fields(list, 3, FieldReader::Mode::kStrict);
    fields.Required(0, &branch.leaf);
    fields.Optional(1, &branch.spare);
    // A null flag fails the record even though the member has a default, because ReadAs<bool>
    // gives nothing for null.
    fields.Required(2, &branch.flag);
    if (!fields.ok()) return std::nullopt;
    return branch;
  }
  EncodableList EncodeToList() const {
    return {ToWire(leaf), ToWire(spare), EncodableValue(flag)};
  }
};

class TreeSerializer : public RecordSerializer {
 public:
  // Leaf is listed first, so it gets code 128 and Branch gets 129.
  TreeSerializer() : RecordSerializer({For<Leaf>(), For<Branch>()}) {}
};

const TreeSerializer* Tree() {
  // Allocated once and never deleted, so the serializer outlives every test that uses it.
  static const TreeSerializer* serializer = new TreeSerializer();
  return serializer;
}

TEST(FieldReaderTest, LenientKeepsDefaultsStrictFails) {
  const struct {
    const char* what;
    EncodableList list;
    bool strict_ok;
    std::string name;                // lenient result
    std::optional<std::string> tag;  // lenient result
  } cases[] = {
      {"both", {EncodableValue("n"), EncodableValue("t")}, true, "n", "t"},
      {"optional null",
       {EncodableValue("n"), EncodableValue()},
       true,
       "n",
       std::nullopt},
      {"required null",
       {EncodableValue(), EncodableValue("t")},
       false,
       "-",
       "t"},
      {"required wrong type",
       {EncodableValue(5), EncodableValue("t")},
       false,
       "-",
       "t"},
      {"optional wrong type",
       {EncodableValue("n"), EncodableValue(true)},
       false,
       "n",
       std::nullopt},
      {"short list", {EncodableValue("n")}, false, "n", std::nullopt},
      {"empty list", {}, false, "-", std::nullopt},
      {"longer list",
       {EncodableValue("n"), EncodableValue("t"), EncodableValue(1)},
       true,
       "n",
       "t"},
  };
  for (const auto& c : cases) {
    // Each case gets fresh defaults; "-" marks a name that the lenient reader left untouched.
    std::string name = "-";
    std::optional<std::string> tag;
    FieldReader lenient(c.list, 2, FieldReader::Mode::kLenient);
    lenient.Required(0, &name);
    lenient.Optional(1, &tag);
    // The lenient reader never fails. With {5, "t"} the 5 is not a string, so name keeps "-" while
    // tag still becomes "t".
    EXPECT_TRUE(lenient.ok()) << c.what;
    EXPECT_EQ(name, c.name) << c.what;
    EXPECT_EQ(tag, c.tag) << c.what;

    std::string strict_name;
    std::optional<std::string> strict_tag;
    // A list shorter than 2 fails here at construction, before either read. Only ok() is checked
    // for the strict reader.
    FieldReader strict(c.list, 2, FieldReader::Mode::kStrict);
    strict.Required(0, &strict_name);
    strict.Optional(1, &strict_tag);
    // In "optional wrong type" a boolean in the tag position fails the strict record, although the
    // lenient reader just skipped it.
    EXPECT_EQ(strict.ok(), c.strict_ok) << c.what;
  }
}

TEST(RecordSerializerTest, NestedRecordsWriteTheOuterCodeFirst) {
  Branch branch;
  branch.leaf = Leaf{"a", 7};
  branch.flag = true;
  // Code 129 comes first and 128 follows inside its list, because WriteValue writes the Leaf in
  // Branch's list through the same serializer. The empty spare is written as null.
  const wire::Bytes bytes =
      wire::Record(129, {wire::Record(128, {wire::String("a"), wire::Int64(7)}),
                         wire::Null(), wire::Bool(true)});
  EXPECT_EQ(EncodeMessage(CustomEncodableValue(branch), Tree()), bytes);

  // Back again; the leaf's count sent as a 32-bit value is widened.
  std::unique_ptr<EncodableValue> decoded = DecodeMessage(
      wire::Record(129,
                   {wire::Record(128, {wire::String("a"), wire::Int32(-7)}),
                    wire::Record(128, {wire::String("s"), wire::Null()}),
                    wire::Bool(false)}),
      Tree());
  ASSERT_TRUE(decoded);
  // The message holds the Branch as a custom value; ReadAs copies it out through Branch's copy
  // constructor.
  std::optional<Branch> read = ReadAs<Branch>(*decoded);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->leaf.name, "a");
  EXPECT_EQ(read->leaf.count, -7);
  ASSERT_TRUE(read->spare);
  EXPECT_EQ(read->spare->name, "s");
  EXPECT_EQ(read->spare->count, std::nullopt);
  EXPECT_FALSE(read->flag);
}

TEST(RecordSerializerTest, RecordThatCannotBeBuiltMakesTheMessageUnreadable) {
  // A complete Leaf; the last check of this test shows it decodes on its own.
  const wire::Bytes leaf = wire::Record(128, {wire::String("a"), wire::Null()});
  // Each case breaks a record differently: no list after the code, a list too short for Leaf, a
  // null name, a string count, a plain list or a Branch where a Leaf is needed, and a broken
  // record nested in an ordinary list or after a good sibling.
  const struct {
    const char* what;
    wire::Bytes bytes;
  } cases[] = {
      {"code then a string", wire::Concat({{128}, wire::String("a")})},
      {"code then nothing", {128}},
      {"short list", wire::Record(128, {wire::String("a")})},
      {"null required field", wire::Record(128, {wire::Null(), wire::Null()})},
      {"wrong type", wire::Record(128, {wire::String("a"), wire::String("1")})},
      {"inner record as a plain list",
       wire::Record(129, {wire::List({wire::String("a"), wire::Null()}),
                          wire::Null(), wire::Bool(true)})},
      {"inner record of another type",
       wire::Record(129,
                    {wire::Record(129, {leaf, wire::Null(), wire::Bool(true)}),
                     wire::Null(), wire::Bool(true)})},
      {"inside a request list",
       wire::List({wire::String("app"), wire::Record(128, {})})},
      {"good leaf, broken sibling",
       wire::List({leaf, wire::Record(128, {wire::Int32(1), wire::Null()})})},
  };
  for (const auto& c : cases) {
    // A failure anywhere, even one record deep inside a plain list, is expected to make the whole
    // result null.
    EXPECT_EQ(DecodeMessage(c.bytes, Tree()), nullptr) << c.what;
  }
  EXPECT_NE(DecodeMessage(leaf, Tree()), nullptr);
}

TEST(RecordSerializerTest, ForeignCodesAndTypesGoToTheStandardSerializer) {
  // 130 is past this serializer's records: unknown, read as null.
  ::testing::internal::CaptureStderr();
  // Code 130 is index 2, past the two records, so the standard serializer logs it and reads it as
  // null. The string after it is still read.
  std::unique_ptr<EncodableValue> decoded =
      DecodeMessage(wire::List({{130}, wire::String("x")}), Tree());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Unknown type in StandardCodecSerializer::ReadValueOfType: 130\n");
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, EncodableValue(EncodableList{EncodableValue(),
                                                   EncodableValue("x")}));

  struct Foreign {};
  ::testing::internal::CaptureStderr();
  // No codec has Foreign's type_info, so WriteValue hands the value to the standard serializer,
  // which reports it.
  EncodeMessage(CustomEncodableValue(Foreign{}), Tree());
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              ::testing::StartsWith(
                  "Unhandled custom type in "
                  "StandardCodecSerializer::WriteValue. Custom types require "
                  "codec extensions."));
}

}  // namespace
}  // namespace pigeon
