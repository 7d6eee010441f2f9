/*
 * Tests Variant alone: where strings are stored and how string and blob kinds compare, deep and
 * shared copies, moves and assignment from a variant's own parts, equality and ordering, what
 * wrong-kind readers log and return, kind names, and AsString text. LogCapture records log output
 * so the tests can count the messages a call produces.
 */
#include "firebase/util/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "testing/log_capture.h"
#include "testing/variant_printer.h"

namespace firebase {
namespace {

using test::LogCapture;

// Blob tests compare data pointers against this array to tell referenced bytes from copied ones.
const uint8_t kBytes[] = {1, 2, 3};

TEST(VariantTest, StringsUpTo15BytesAreInlineAndAllKindsCompareByText) {
  // 15 bytes is kMaxSmallStringSize, the largest inline text; one more byte makes it a mutable
  // string.
  const Variant small(std::string(15, 'x'));
  const Variant longer(std::string(16, 'x'));
  EXPECT_EQ(small.internal_type(), Variant::kInternalTypeSmallString);
  EXPECT_EQ(longer.internal_type(), Variant::kInternalTypeMutableString);
  EXPECT_EQ(small.type(), Variant::kTypeMutableString);
  EXPECT_EQ(small, Variant::FromStaticString("xxxxxxxxxxxxxxx"));
  EXPECT_EQ(longer, Variant::FromStaticString("xxxxxxxxxxxxxxxx"));
  EXPECT_NE(small, longer);
  EXPECT_STREQ(small.string_value(), "xxxxxxxxxxxxxxx");
  EXPECT_TRUE(small.is_string() && longer.is_string());

  // Text with a zero byte is kept whole, so it cannot go inline.
  const Variant zero(std::string("a\0b", 3));
  EXPECT_EQ(zero.internal_type(), Variant::kInternalTypeMutableString);
  EXPECT_EQ(zero.string_view(), std::string_view("a\0b", 3));
  // Comparison uses the full length, so the zero byte and what follows it make the texts differ.
  EXPECT_NE(zero, Variant("a"));

  // The cast picks the const char* constructor, which turns a null pointer into Null rather than a
  // string.
  EXPECT_TRUE(Variant(static_cast<const char*>(nullptr)).is_null());
  EXPECT_TRUE(Variant::FromStaticString(nullptr).is_null());
}

TEST(VariantTest, CopiesAreDeepForOwnedValuesOnly) {
  Variant original(std::map<Variant, Variant>{
      {"list", std::vector<Variant>{1, std::string(20, 'y')}},
      {"blob", Variant::FromMutableBlob(kBytes, sizeof(kBytes))}});
  // The copy is changed in its nested vector and its map; the original must keep two elements and
  // its blob.
  Variant copy = original;
  copy.map()["list"].vector().push_back(true);
  copy.map().erase("blob");
  EXPECT_EQ(original.map().at("list").vector().size(), 2u);
  EXPECT_EQ(original.map().count("blob"), 1u);
  // A mutable blob owns its bytes, so even the first variant holds a copy, not kBytes itself.
  EXPECT_NE(original.map().at("blob").blob_data(), kBytes);

  static const char kText[] = "a static text longer than fifteen";
  const Variant by_reference = Variant::FromStaticString(kText);
  const Variant reference_copy = by_reference;
  // Copies of a static string share the same pointer, so the text must outlive them all.
  EXPECT_EQ(reference_copy.string_value(), kText);
  const Variant blob = Variant::FromStaticBlob(kBytes, sizeof(kBytes));
  EXPECT_EQ(Variant(blob).blob_data(), kBytes);

  Variant moved(std::move(copy));
  EXPECT_TRUE(copy.is_null());  // A moved-from variant is Null.
  EXPECT_TRUE(moved.is_map());
}

// Assigning a variant a part of itself must not read freed memory (ASan).
TEST(VariantTest, AssignsFromItsOwnParts) {
  Variant v(std::vector<Variant>{std::string(30, 'z'), 2});
  // The source is an element of the vector this assignment replaces, so its value must be taken
  // before the old vector is released.
  v = v.vector()[0];
  EXPECT_EQ(v, Variant(std::string(30, 'z')));

  Variant w(std::map<Variant, Variant>{{1, std::vector<Variant>{3}}});
  // Moving from an entry of w's own map, which the assignment destroys.
  w = std::move(w.map()[1]);
  EXPECT_EQ(w, Variant(std::vector<Variant>{3}));

  const Variant& same = w;
  w = same;
  EXPECT_EQ(w, Variant(std::vector<Variant>{3}));
}

TEST(VariantTest, Equality) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    Variant a, b;
    bool equal;
  } cases[] = {
      {Variant(), Variant(), true},
      {1, 1, true},
      {1, 1.0, false},  // Kinds must match.
      {1.5, 1.5, true},
      {nan, nan, false},
      {true, true, true},
      {true, 1, false},
      {"abc", Variant::FromStaticString("abc"), true},
      {Variant::FromStaticBlob(kBytes, 3), Variant::FromMutableBlob(kBytes, 3),
       true},
      {Variant::FromStaticBlob(kBytes, 3), Variant::FromMutableBlob(kBytes, 2),
       false},
      {std::vector<Variant>{1, "a"}, std::vector<Variant>{1, "a"}, true},
      {std::vector<Variant>{1}, std::vector<Variant>{1, 1}, false},
      {std::map<Variant, Variant>{{"k", 1}},
       std::map<Variant, Variant>{{"k", 1}}, true},
      {std::map<Variant, Variant>{{"k", 1}},
       std::map<Variant, Variant>{{"k", 2}}, false},
      {Variant::EmptyVector(), Variant::EmptyMap(), false},
  };
  for (const Case& c : cases) {
    // internal_type() names a short string SmallString, which tells which storage a failing case
    // used.
    EXPECT_EQ(c.a == c.b, c.equal)
        << Variant::TypeName(c.a.internal_type()) << " vs "
        << Variant::TypeName(c.b.internal_type());
    EXPECT_EQ(c.a != c.b, !c.equal);
  }
}

TEST(VariantTest, OrderingRanksKindsThenValues) {
  // Each is less than the next.
  const std::vector<Variant> ascending = {
      Variant(),
      INT64_MIN,
      7,
      -1.5,
      0.25,
      false,
      true,
      Variant::FromStaticString("a"),
      std::string(20, 'a'),  // Mutable, ranked with the static one.
      "b",
      "\xff",  // Bytes compare unsigned.
      Variant::EmptyVector(),
      std::vector<Variant>{1},
      std::vector<Variant>{1, 0},  // A proper prefix comes first.
      std::vector<Variant>{2},
      Variant::EmptyMap(),
      std::map<Variant, Variant>{{1, "z"}},
      std::map<Variant, Variant>{{"a", 0}},
      std::map<Variant, Variant>{{"a", 1}},
      Variant::FromMutableBlob(kBytes + 1, 2),  // Shorter blobs first,
      Variant::FromStaticBlob(kBytes, 3),       // then by bytes.
      Variant::FromMutableBlob("\x01\x02\x04", 3),
  };
  // Kinds rank before values, so 7 comes before -1.5: every Int64 is below every Double. The loop
  // checks each adjacent pair with <, <= and > in both directions.
  for (size_t i = 0; i + 1 < ascending.size(); ++i) {
    EXPECT_TRUE(ascending[i] < ascending[i + 1]) << "at " << i;
    EXPECT_FALSE(ascending[i + 1] < ascending[i]) << "at " << i;
    EXPECT_TRUE(ascending[i] <= ascending[i + 1] &&
                ascending[i + 1] > ascending[i]);
  }

  std::map<Variant, Variant> keys{{"b", 0}, {"a", 0}, {1, 0}};
  std::vector<Variant> order;
  for (const auto& entry : keys) order.push_back(entry.first);
  // Used as std::map keys, variants come out in the same order: the Int64 first, then strings by
  // text.
  EXPECT_EQ(order, (std::vector<Variant>{1, "a", "b"}));
}

TEST(VariantTest, WrongKindReadersAssertAndAnswerDefaults) {
  LogCapture capture;
  const Variant text("text");
  Variant number(5);
  // A wrong-kind read logs two lines, the failed assertion text at error level and the kind names
  // at assert level, then returns 0.
  EXPECT_EQ(text.int64_value(), 0);
  EXPECT_TRUE(capture.Contains(
      kLogLevelError, "this->type_ == static_cast<InternalType>(type)"));
  EXPECT_TRUE(capture.Contains(
      kLogLevelAssert,
      "Expected Variant to be of type Int64, but it was of type SmallString."));
  capture.Clear();

  EXPECT_EQ(number.double_value(), 0.0);
  EXPECT_FALSE(number.bool_value());
  EXPECT_TRUE(text.vector().empty());
  EXPECT_TRUE(text.map().empty());
  // On a wrong kind the mutable vector() and map() hand back a scratch container, so these writes
  // leave number unchanged.
  number.vector().push_back(1);  // Writes to scratch, not to `number`.
  number.map()[1] = 2;
  EXPECT_EQ(number, Variant(5));
  // Six wrong-kind reads since the last Clear: double_value, bool_value, vector and map on text,
  // vector and map on number.
  EXPECT_EQ(capture.Count(kLogLevelError,
                          "this->type_ == static_cast<InternalType>(type)"),
            6);
  EXPECT_TRUE(capture.Contains(
      kLogLevelAssert,
      "Expected Variant to be of type Map, but it was of type Int64."));
  capture.Clear();

  EXPECT_STREQ(number.string_value(), "");
  // String and blob readers assert with their own expressions, since each accepts several kinds.
  EXPECT_TRUE(capture.Contains(kLogLevelError, "is_string()"));
  EXPECT_TRUE(capture.Contains(
      kLogLevelAssert,
      "Expected Variant to be a String, but it was of type Int64."));
  EXPECT_EQ(text.blob_data(), nullptr);
  EXPECT_EQ(text.blob_size(), 0u);
  // Two reads, blob_data and blob_size, each log once.
  EXPECT_EQ(capture.Count(kLogLevelError, "is_blob()"), 2);
  EXPECT_TRUE(capture.Contains(
      kLogLevelAssert,
      "Expected Variant to be a Blob, but it was of type SmallString."));
}

TEST(VariantTest, TypeNames) {
  const char* names[] = {"Null",         "Int64",         "Double",     "Bool",
                         "StaticString", "MutableString", "Vector",     "Map",
                         "StaticBlob",   "MutableBlob",   "SmallString"};
  for (int t = 0; t < Variant::num_variant_types; ++t) {
    EXPECT_STREQ(Variant::TypeName(t), names[t]);
  }
  LogCapture capture;
  // One index below the first and one past the last both give Unknown and assert.
  for (int t : {-1, Variant::num_variant_types}) {
    capture.Clear();
    EXPECT_STREQ(Variant::TypeName(t), "Unknown");
    EXPECT_TRUE(
        capture.Contains(kLogLevelAssert, "t >= 0 && t <= num_variant_types"));
  }
}

TEST(VariantTest, AsString) {
  struct Case {
    Variant value;
    const char* text;
  } cases[] = {
      {42, "42"},
      {INT64_MIN, "-9223372036854775808"},
      {0.5, "0.5000000000000000"},
      {-3.0, "-3.0000000000000000"},
      {true, "true"},
      {false, "false"},
      {"as is", "as is"},
      {Variant(), ""},
      {std::vector<Variant>{1}, ""},
      {Variant::FromStaticBlob(kBytes, 3), ""},
  };
  for (const Case& c : cases) {
    // Double text uses sixteen decimals, so 0.5 becomes 0.5000000000000000; Null, vectors and
    // blobs give an empty string, which is still a string kind.
    const Variant text = c.value.AsString();
    EXPECT_TRUE(text.is_string());
    EXPECT_STREQ(text.string_value(), c.text);
  }
  const Variant literal = Variant::FromStaticString("kept");
  // A static string comes back as a static string, not converted to an owned one.
  EXPECT_TRUE(literal.AsString().is_static_string());
}

}  // namespace
}  // namespace firebase
