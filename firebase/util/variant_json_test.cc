/*
 * Tests JsonToVariant and VariantToJson: which text parses and into which kinds, what is rejected,
 * the exact compact and pretty output, the errors logged for content JSON cannot hold, and that
 * written text reads back equal.
 */
#include "firebase/util/variant_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "testing/log_capture.h"
#include "testing/variant_printer.h"

namespace firebase {
namespace {

using test::LogCapture;

typedef std::map<Variant, Variant> Map;
typedef std::vector<Variant> Vector;

TEST(VariantJsonTest, ParsesJsonIntoVariants) {
  struct Case {
    const char* json;
    Variant expected;
  } cases[] = {
      {"[3, 3.5, -7, 1e2]", Vector{3, 3.5, -7, 100.0}},
      {"true", true},
      {"null", Variant()},
      {"\"caf\\u00e9 \\ud83d\\ude00\"", "caf\xc3\xa9 \xf0\x9f\x98\x80"},
      {"\"a\\u0000b\"", std::string("a\0b", 3)},
      {"{\"user\": {\"name\": \"Ann\", \"tags\": [true, false, null]}}",
       Map{{"user",
            Map{{"name", "Ann"}, {"tags", Vector{true, false, Variant()}}}}}},
      {"{}", Variant::EmptyMap()},
      {"[]", Variant::EmptyVector()},
      {"-9223372036854775808", INT64_MIN},
      // The parser's leniency, which callers may meet.
      {"{key: 'single', list: [1, 2,],}",
       Map{{"key", "single"}, {"list", Vector{1, 2}}}},
  };
  // EXPECT_EQ uses Variant ==, which also requires matching kinds, so 1e2 must come back as Double
  // 100.0 and not Int64 100.
  for (const Case& c : cases) {
    EXPECT_EQ(JsonToVariant(c.json), c.expected) << c.json;
  }
  // Reading the elements' kinds directly shows the integer stays Int64 beside a Double in the same
  // array.
  const Variant mixed = JsonToVariant("[3, 3.5]");
  EXPECT_TRUE(mixed.vector()[0].is_int64());
  EXPECT_TRUE(mixed.vector()[1].is_double());
  // A number past the double range parses as infinity instead of failing.
  EXPECT_TRUE(std::isinf(JsonToVariant("1e999").double_value()));
}

TEST(VariantJsonTest, TextThatIsNotJsonGivesNull) {
  // Nesting 65 arrays exceeds the parser's limit while 63 stays within it, bracketing the limit
  // from both sides.
  const std::string too_deep = std::string(65, '[') + std::string(65, ']');
  const std::string deepest = std::string(63, '[') + std::string(63, ']');
  for (const char* json :
       {"", "   ", "abc", "{", "[1, 2", "{\"a\": }", "\"open",
        "{\"a\": 1, \"a\": 2}",  // Duplicate keys.
        "\"\\ud800\"",           // A lone surrogate.
        "\"\xff\"",              // Not UTF-8.
        too_deep.c_str()}) {
    EXPECT_TRUE(JsonToVariant(json).is_null()) << json;
  }
  // A null pointer is handled before the parser runs.
  EXPECT_TRUE(JsonToVariant(nullptr).is_null());
  EXPECT_TRUE(JsonToVariant(deepest.c_str()).is_vector());
}

TEST(VariantJsonTest, WritesCompactJsonInMapOrder) {
  const Variant payload =
      Map{{"version", "2"},
          {"heartbeats", Vector{Map{{"agent", "fire-cpp/1.0"},
                                    {"dates", Vector{"2024-01-02"}}}}}};
  // The map orders string keys by text, so heartbeats is written before version whatever order the
  // initializer uses.
  EXPECT_EQ(VariantToJson(payload),
            "{\"heartbeats\":[{\"agent\":\"fire-cpp/1.0\",\"dates\":"
            "[\"2024-01-02\"]}],\"version\":\"2\"}");

  struct Case {
    Variant value;
    const char* json;
  } cases[] = {
      {Variant(), "null"},
      {INT64_MIN, "-9223372036854775808"},
      {0.1, "0.10000000000000001"},
      {-2.5, "-2.5"},
      {false, "false"},
      {Variant::EmptyVector(), "[]"},
      {Variant::EmptyMap(), "{}"},
      // Keys are written as their AsString() text.
      {Map{{1, 2}, {true, "t"}, {0.5, Variant()}},
       "{\"1\":2,\"0.5000000000000000\":null,\"true\":\"t\"}"},
      // Escapes: control characters, non-ASCII as \u (a surrogate pair
      // beyond U+FFFF), bytes that are not UTF-8 as \x.
      {"q\"\\\n\t\x01", "\"q\\\"\\\\\\n\\t\\u0001\""},
      {"\xc3\xa9\xf0\x9f\x98\x80", "\"\\u00E9\\uD83D\\uDE00\""},
      {"\xff", "\"\\xFF\""},
      {std::string("a\0b", 3), "\"a\\u0000b\""},
  };
  // 0.1 is written with 17 significant digits, 0.10000000000000001, which reads back as the same
  // double, while -2.5 needs only two.
  for (const Case& c : cases) {
    EXPECT_EQ(VariantToJson(c.value), c.json);
  }
}

// Nested containers each indent two more blanks, and an empty vector still gets a line break
// before its closing bracket.
TEST(VariantJsonTest, WritesPrettyJson) {
  const Variant value =
      Map{{"a", Vector{1, Map{{"b", true}}}}, {"e", Variant::EmptyVector()}};
  EXPECT_EQ(VariantToJson(value, true),
            "{\n"
            "  \"a\": [\n"
            "    1,\n"
            "    {\n"
            "      \"b\": true\n"
            "    }\n"
            "  ],\n"
            "  \"e\": [\n"
            "  ]\n"
            "}");
}

TEST(VariantJsonTest, UnsupportedContentGivesEmptyText) {
  const uint8_t bytes[] = {1};
  struct Case {
    Variant value;
    const char* error;
  } cases[] = {
      {Vector{1, Variant::FromStaticBlob(bytes, 1)},
       "Variants containing blobs are not supported."},
      {Map{{"k", Variant::FromMutableBlob(bytes, 1)}},
       "Variants containing blobs are not supported."},
      {Map{{Variant::FromStaticBlob(bytes, 1), 1}},
       "Variants containing blobs are not supported."},
      {Map{{Variant(), 1}},
       "Variants of non-fundamental types may not be used as map keys."},
      {Map{{"ok", Map{{Vector{1}, 1}}}},
       "Variants of non-fundamental types may not be used as map keys."},
  };
  // A fresh capture per case, so each count covers only that case's two writes, one compact and
  // one pretty.
  for (const Case& c : cases) {
    LogCapture capture;
    EXPECT_EQ(VariantToJson(c.value), "");
    EXPECT_EQ(VariantToJson(c.value, true), "");
    // Each failed write logs its message once, hence two per case; the bad key nested in an inner
    // map shows the check reaches maps inside maps.
    EXPECT_EQ(capture.Count(kLogLevelError, c.error), 2) << c.error;
  }
}

TEST(VariantJsonTest, RoundTripsWhatItWrites) {
  const Variant value =
      Map{{"name", "\xe2\x82\xac and \xf0\x9f\x98\x80"},
          {"n", Vector{0, -1, INT64_MAX, 0.1, 1e300, -2.5}},
          {"nested", Map{{"deep", Vector{Vector{Map{{"x", Variant()}}}}}}},
          {"zero", std::string("\0", 1)}};
  // Both layouts must parse back to an equal value, covering escaped non-ASCII text, zero bytes,
  // extreme and negative numbers, and deep nesting.
  for (bool pretty : {false, true}) {
    EXPECT_EQ(JsonToVariant(VariantToJson(value, pretty).c_str()), value)
        << VariantToJson(value, pretty);
  }
  // JSON has one kind of number: a Double without a fraction is written
  // like an integer and comes back as Int64.
  EXPECT_EQ(JsonToVariant(VariantToJson(3.0).c_str()), Variant(3));
}

}  // namespace
}  // namespace firebase
