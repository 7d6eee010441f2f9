/*
 * Tests the argument reader on hand-built messages. The first failing argument decides the failure
 * text, a 64-bit read accepts both integer widths, nullable and lenient reads treat null as
 * absent, and a record read needs the named record type. A failure empties every later read, so
 * the tests check ok() before the read that is meant to fail.
 */
#include "bridges/pigeon/arguments.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace pigeon {
namespace {

using flutter::CustomEncodableValue;
using flutter::EncodableList;
using flutter::EncodableValue;

// A record type whose kRecordName appears in type-mismatch texts, as in "must be a Point".
struct Point {
  static constexpr char kRecordName[] = "Point";
  int x = 0;
};
// A record type that is not a Point, used to make a record argument of the wrong kind.
struct Other {};

// Reads (name: string, flag: bool) as a two-argument method does.
std::string FailureOfNameAndFlag(const EncodableValue& message) {
  Arguments args(message);
  std::optional<std::string> name = args.Required<std::string>(0, "name");
  std::optional<bool> flag = args.Required<bool>(1, "flag");
  // On success both values must be present. On failure at least one must be missing.
  if (args.ok()) {
    EXPECT_TRUE(name && flag);
    return "";
  }
  EXPECT_FALSE(name && flag);
  return args.failure();
}

// Each case holds a label, a message and the expected failure text, where "" means success. A
// longer list is accepted because extra arguments are never read.
TEST(ArgumentsTest, FirstFailingArgumentDecides) {
  const struct {
    const char* what;
    EncodableValue message;
    std::string failure;
  } cases[] = {
      {"complete", EncodableValue(EncodableList{EncodableValue("n"), true}),
       ""},
      {"longer list",
       EncodableValue(EncodableList{EncodableValue("n"), false, 1}), ""},
      {"not a list", EncodableValue("n"),
       "The arguments must be a list, not a string."},
      {"null message", EncodableValue(),
       "The arguments must be a list, not null."},
      {"empty list", EncodableValue(EncodableList{}),
       "Argument name (position 0) is missing: the request holds 0 "
       "arguments."},
      {"short list", EncodableValue(EncodableList{EncodableValue("n")}),
       "Argument flag (position 1) is missing: the request holds 1 "
       "arguments."},
      {"first null", EncodableValue(EncodableList{EncodableValue(), 7}),
       "name_arg unexpectedly null."},
      {"second null",
       EncodableValue(EncodableList{EncodableValue("n"), EncodableValue()}),
       "flag_arg unexpectedly null."},
      {"first null, second missing",
       EncodableValue(EncodableList{EncodableValue()}),
       "name_arg unexpectedly null."},
      {"wrong type", EncodableValue(EncodableList{7, true}),
       "Argument name (position 0) must be a string, not a 32-bit integer."},
      {"wrong second type",
       EncodableValue(EncodableList{EncodableValue("n"), EncodableValue("t")}),
       "Argument flag (position 1) must be a boolean, not a string."},
  };
  // In "first null, second missing" the null at position 0 fails first, so the missing position 1
  // is never reported.
  for (const auto& c : cases) {
    EXPECT_EQ(FailureOfNameAndFlag(c.message), c.failure) << c.what;
  }
}

TEST(ArgumentsTest, Int64AcceptsBothWidths) {
  EncodableValue message(
      EncodableList{int32_t{-5}, int64_t{1} << 40, 2.0, EncodableValue()});
  Arguments args(message);
  // The 32-bit -5 widens to a 64-bit -5.
  EXPECT_EQ(args.Required<int64_t>(0, "a"), -5);
  EXPECT_EQ(args.Required<int64_t>(1, "b"), int64_t{1} << 40);
  EXPECT_EQ(args.Nullable<int64_t>(3, "d"), std::nullopt);
  EXPECT_TRUE(args.ok());
  // A double fails even when its value is whole, as 2.0 is here. It fails only after the earlier
  // reads succeeded, so this failure is the first one.
  EXPECT_EQ(args.Required<int64_t>(2, "c"), std::nullopt);
  EXPECT_EQ(args.failure(),
            "Argument c (position 2) must be an integer, not a double.");
}

TEST(ArgumentsTest, NullableArgumentIsAbsentWhenNullButMustHaveItsType) {
  EncodableValue message(EncodableList{EncodableValue(), EncodableValue(3)});
  Arguments args(message);
  // A null at a nullable position reads as absent and leaves ok() true. The next read shows that a
  // wrong type still fails.
  EXPECT_EQ(args.Nullable<std::string>(0, "code"), std::nullopt);
  EXPECT_TRUE(args.ok());
  EXPECT_EQ(args.Nullable<std::string>(1, "other"), std::nullopt);
  EXPECT_EQ(args.failure(),
            "Argument other (position 1) must be a string, not a 32-bit "
            "integer.");
}

TEST(ArgumentsTest, RecordArgumentMustHoldThatRecordType) {
  EncodableValue message(EncodableList{CustomEncodableValue(Point{4}),
                                       CustomEncodableValue(Other{})});
  Arguments args(message);
  std::optional<Point> point = args.Required<Point>(0, "point");
  ASSERT_TRUE(point);
  EXPECT_EQ(point->x, 4);
  // Other is a record but not a Point, so the text names the expected record type and describes
  // the actual value only as "a record".
  EXPECT_EQ(args.Required<Point>(1, "second"), std::nullopt);
  EXPECT_EQ(args.failure(),
            "Argument second (position 1) must be a Point, not a record.");
}

TEST(ArgumentsTest, LenientReadsTakeAnyValueButNeedThePosition) {
  const EncodableValue message(
      EncodableList{EncodableValue("fr"), EncodableValue(5), EncodableValue()});
  Arguments args(message);
  EXPECT_EQ(args.Lenient<std::string>(0, "code"), "fr");
  // A wrong type (5) and a null both read as absent without failure. Only the missing position 3
  // fails.
  EXPECT_EQ(args.Lenient<std::string>(1, "code"), std::nullopt);
  EXPECT_EQ(args.Lenient<std::string>(2, "code"), std::nullopt);
  EXPECT_TRUE(args.ok());
  EXPECT_EQ(args.Lenient<std::string>(3, "code"), std::nullopt);
  ASSERT_FALSE(args.ok());
  EXPECT_EQ(args.failure(),
            "Argument code (position 3) is missing: the request holds 3 "
            "arguments.");
}

}  // namespace
}  // namespace pigeon
