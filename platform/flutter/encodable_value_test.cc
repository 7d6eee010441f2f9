/*
 * Checks how EncodableMap orders EncodableValue keys, the conversions and LongValue, identity
 * comparison of custom values, and the text written by operator<<.
 */
#include "platform/flutter/encodable_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <variant>

namespace flutter {
namespace {

std::vector<EncodableValue> Keys(const EncodableMap& map) {
  std::vector<EncodableValue> keys;
  for (const auto& [key, value] : map) keys.push_back(key);
  return keys;
}

// Map keys sort by alternative first (null < bool < int32 < int64 < double
// < string < ...), then by value; the order decides the bytes of a map.
TEST(EncodableValueTest, MapOrdersKeysByTypeThenValue) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  EncodableMap map;
  for (EncodableValue key :
       {EncodableValue("b"), EncodableValue(nan), EncodableValue(int64_t{1}),
        EncodableValue(1), EncodableValue("a"), EncodableValue(1.5),
        EncodableValue(-inf), EncodableValue(nan), EncodableValue(),
        EncodableValue(EncodableList{EncodableValue(2)}),
        EncodableValue(EncodableList{EncodableValue(1), EncodableValue(9)})}) {
    // Inserting through operator[] finds an equivalent key instead of adding one, so the second
    // NaN merges with the first.
    map[key] = EncodableValue(true);
  }
  std::vector<EncodableValue> keys = Keys(map);
  ASSERT_EQ(keys.size(), 10u);  // the two NaNs are one key
  EXPECT_TRUE(keys[0].IsNull());
  // int32_t 1 and int64_t 1 are different alternatives, so both stay, ordered by variant index.
  EXPECT_EQ(keys[1], EncodableValue(1));
  EXPECT_EQ(keys[2], EncodableValue(int64_t{1}));
  EXPECT_EQ(keys[3], EncodableValue(-inf));
  EXPECT_EQ(keys[4], EncodableValue(1.5));
  // NaN sorts after every number among the doubles; it is checked with isnan because NaN == NaN is
  // false.
  EXPECT_TRUE(std::isnan(std::get<double>(keys[5])));
  EXPECT_EQ(keys[6], EncodableValue("a"));
  EXPECT_EQ(keys[7], EncodableValue("b"));
  // The lists sort after the strings, and [1, 9] precedes [2] because their first elements decide.
  EXPECT_EQ(keys[8], EncodableValue(
                         EncodableList{EncodableValue(1), EncodableValue(9)}));
}

TEST(EncodableValueTest, ConversionsAndAccessors) {
  EXPECT_TRUE(std::holds_alternative<std::string>(EncodableValue("text")));
  EXPECT_TRUE(std::holds_alternative<int32_t>(EncodableValue(5)));
  EXPECT_TRUE(std::holds_alternative<int64_t>(EncodableValue(int64_t{5})));
  EXPECT_EQ(EncodableValue(7).LongValue(), 7);
  EXPECT_EQ(EncodableValue(int64_t{1} << 40).LongValue(), int64_t{1} << 40);
  // A string holding digits is still a string, so LongValue throws rather than parse it.
  EXPECT_THROW(EncodableValue("7").LongValue(), std::bad_variant_access);
  EncodableValue value;
  // Goes through the const char* assignment, which stores a std::string rather than converting the
  // pointer to bool.
  value = "assigned";
  EXPECT_EQ(std::get<std::string>(value), "assigned");
}

struct Record {
  int field;
};

TEST(EncodableValueTest, CustomValueHoldsAnyType) {
  EncodableValue value = CustomEncodableValue(Record{42});
  const auto* custom = std::get_if<CustomEncodableValue>(&value);
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(custom->type(), typeid(Record));
  EXPECT_EQ(std::any_cast<Record>(*custom).field, 42);
  // The pointer form of std::any_cast returns null on a type mismatch instead of throwing.
  EXPECT_EQ(
      std::any_cast<Record>(&static_cast<const std::any&>(*custom))->field, 42);
  // Custom values compare by identity.
  EncodableValue copy = value;
  EXPECT_EQ(value, value);
  // The copy is a distinct CustomEncodableValue object, so the identity comparison makes it
  // unequal.
  EXPECT_NE(value, copy);
}

TEST(EncodableValueTest, PrintsReadably) {
  std::ostringstream out;
  out << EncodableValue(EncodableList{
      EncodableValue(), EncodableValue(true), EncodableValue(3),
      EncodableValue(int64_t{4}), EncodableValue(0.5), EncodableValue("q\"\n"),
      EncodableValue(std::vector<uint8_t>{1, 2}),
      EncodableValue(EncodableMap{{EncodableValue("k"), EncodableValue()}})});
  // The int64_t gets the L suffix and the newline becomes \x0a.
  EXPECT_EQ(
      out.str(),
      "[null, true, 3, 4L, 0.5, \"q\\\"\\x0a\", u8[1, 2], {\"k\": null}]");
}

}  // namespace
}  // namespace flutter
