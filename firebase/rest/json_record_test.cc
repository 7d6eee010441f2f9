/*
 * Tests RequestJson and ResponseJson over the test schema. A request is a JSON POST whose body is
 * written only on UpdatePostFields: strict JSON of the members that differ from their defaults, in
 * schema order. A response gathers body bytes with ProcessBody and reads them only at
 * MarkCompleted. A body that does not read leaves a default record, body_parse_failed, and exactly
 * one error log line that holds nothing of the body. Responses of one schema share pooled parsers,
 * so bodies read in a row must not leak into each other. A schema that does not parse is reported
 * when a record is built.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "firebase/rest/request_json.h"
#include "firebase/rest/response_json.h"
#include "firebase/rest/test_record.fbs.inc.h"
#include "firebase/rest/test_record_generated.h"
#include "testing/log_capture.h"

namespace firebase {
namespace rest {
namespace {

using test_schema::ItemT;
using test_schema::TestRecord;
using test_schema::TestRecordT;

using TestRequest = RequestJson<TestRecord, TestRecordT>;
using TestResponse = ResponseJson<TestRecord, TestRecordT>;

TEST(RequestJsonTest, IsAJsonPost) {
  TestRequest request(kTestRecordSchema);
  EXPECT_EQ(request.method(), "POST");
  EXPECT_EQ(request.headers().at("Content-Type"), "application/json");
  EXPECT_EQ(request.GetPostFieldsSize(), 0);  // Until UpdatePostFields.
}

TEST(RequestJsonTest, BodyIsStrictJsonOfTheSetMembersInSchemaOrder) {
  TestRequest request(kTestRecordSchema);
  request.UpdatePostFields();
  // With nothing set, every member holds its default and is left out, so the body is only the two
  // braces.
  EXPECT_EQ(request.post_fields(), "{\n}\n");

  TestRecordT* data = request.application_data();
  data->tags = {"x", "y\"z"};
  // A count above 32 bits checks that the full 64-bit value is written.
  data->count = 5000000000;
  data->name = "n\xc3\xa4me";
  data->flag = true;
  request.UpdatePostFields();
  // The members were set as tags, count, name, flag, but come out as name, count, flag, tags:
  // schema order, not the order of assignment.
  EXPECT_EQ(request.post_fields(),
            "{\n"
            "  \"name\": \"n\\u00E4me\",\n"
            "  \"count\": 5000000000,\n"
            "  \"flag\": true,\n"
            "  \"tags\": [\n"
            "    \"x\",\n"
            "    \"y\\\"z\"\n"
            "  ]\n"
            "}\n");
}

TEST(ResponseJsonTest, ParsesTheBodyOnCompletion) {
  test::LogCapture log;
  TestResponse response(kTestRecordSchema);
  // The body mixes in members the record lacks ("unknown" holding nested objects and null, "more"
  // holding a number with an exponent), which must be skipped. It also has a quoted count above 32
  // bits and a quoted negative value inside a list item.
  std::string body =
      "{\"name\": \"a\", \"count\": \"1234567890123\", \"unknown\": "
      "{\"deep\": [1, {\"x\": null}]}, \"items\": [{\"name\": \"i\", "
      "\"value\": \"-7\"}], \"flag\": true, \"ratio\": 0.5, "
      "\"tags\": [\"t\"], \"more\": [true, 1e5]}";
  response.ProcessBody(body.data(), body.size());
  // ProcessBody only collects bytes; nothing is read until MarkCompleted.
  EXPECT_EQ(response.application_data()->name, "");  // Not before.
  response.MarkCompleted();

  const TestRecordT* data = response.application_data();
  EXPECT_EQ(data->name, "a");
  EXPECT_EQ(data->count, 1234567890123);  // Quoted numbers are accepted.
  EXPECT_TRUE(data->flag);
  EXPECT_EQ(data->ratio, 0.5);
  ASSERT_EQ(data->items.size(), 1u);
  EXPECT_EQ(data->items[0]->name, "i");
  EXPECT_EQ(data->items[0]->value, -7);
  EXPECT_EQ(data->tags, std::vector<std::string>{"t"});
  EXPECT_FALSE(response.body_parse_failed());
  EXPECT_TRUE(response.body_completed());
  // Skipping unknown members must log no error.
  EXPECT_TRUE(log.messages(kLogLevelError).empty());
}

TEST(ResponseJsonTest, UnreadableBodiesLeaveAnEmptyRecordAndSaySo) {
  // Each body fails in its own way: not JSON, cut short, a non-number in quotes, 20 digits beyond
  // 64 bits, a number where text belongs, an array at the top, and bytes after a NUL. The length
  // is passed so the string keeps what follows the NUL, which a C string would cut off.
  const std::string bodies[] = {
      "not json",
      "{\"name\": \"a\"",                   // Cut short.
      "{\"count\": \"12x\"}",               // Not a number.
      "{\"count\": 99999999999999999999}",  // Out of range.
      "{\"name\": 5}",                      // Wrong type.
      "[1, 2]",
      std::string("{\"name\": \"a\"}\0{", 16),  // NUL inside.
  };
  // A fresh capture and response for each body, so each error count belongs to that body alone.
  for (const std::string& body : bodies) {
    test::LogCapture log;
    TestResponse response(kTestRecordSchema);
    response.ProcessBody(body.data(), body.size());
    response.MarkCompleted();
    EXPECT_TRUE(response.body_parse_failed()) << body;
    EXPECT_EQ(response.application_data()->name, "") << body;
    EXPECT_TRUE(response.body_completed());
    auto errors = log.messages(kLogLevelError);
    // The prefix is the same whatever the cause, including the NUL check, which fails before the
    // parser runs.
    ASSERT_EQ(errors.size(), 1u) << body;
    EXPECT_EQ(errors[0].rfind("flatbuffers::Parser::Parse() failed: ", 0), 0u)
        << errors[0];
  }
}

// A malformed reply may hold a token: the log says where the body stops
// parsing and why, never what it holds there.
TEST(ResponseJsonTest, ParseErrorsAreLoggedWithoutTheBodysContent) {
  // Each body puts the word "secret" where parsing stops: an unquoted value, a nested object, a
  // non-number, a bare word, a list element, and a member name with no colon after it.
  const std::string bodies[] = {
      "{\"name\": secretUnquotedValue}",
      "{\"name\": {\"x\": \"secretInAnObject\"}}",
      "{\"count\": \"secretNotANumber\"}",
      "{\"flag\": secretWord}",
      "{\"items\": [{\"name\": \"i\"}, secretInAList]}",
      "{\n\"name\": \"a\",\n\"secretMemberName\" \"value\"}",
  };
  for (const std::string& body : bodies) {
    // Captured from verbose level, so that messages below error level are searched for the word
    // too.
    test::LogCapture log(kLogLevelVerbose);
    TestResponse response(kTestRecordSchema);
    response.ProcessBody(body.data(), body.size());
    response.MarkCompleted();
    EXPECT_TRUE(response.body_parse_failed()) << body;
    auto errors = log.messages(kLogLevelError);
    ASSERT_EQ(errors.size(), 1u) << body;
    // Only the position and the kind of error may follow the prefix.
    EXPECT_EQ(errors[0].rfind("flatbuffers::Parser::Parse() failed: line ", 0),
              0u)
        << errors[0];
    for (const std::string& line : log.messages()) {
      EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    }
  }
}

TEST(ResponseJsonTest, EmptyBodyAndFailureGiveADefaultRecord) {
  TestResponse empty(kTestRecordSchema);
  // A response completed with no body reads as a default record, not as a failure.
  empty.MarkCompleted();
  EXPECT_FALSE(empty.body_parse_failed());
  EXPECT_EQ(empty.application_data()->count, 0);
  EXPECT_TRUE(empty.header_completed());
  EXPECT_GT(empty.server_time(), 0);

  TestResponse failed(kTestRecordSchema);
  std::string body = "{\"count\": 3}";
  failed.ProcessBody(body.data(), body.size());
  failed.MarkCompleted();
  EXPECT_EQ(failed.application_data()->count, 3);
  // MarkFailed after a good parse resets the record to its default and clears body_completed.
  failed.MarkFailed();
  EXPECT_EQ(failed.application_data()->count, 0);
  EXPECT_FALSE(failed.body_completed());
}

// Responses of one schema share parsers: what one body did, right or
// wrong, must not show in the next, and a body is never read as schema.
TEST(ResponseJsonTest, BodiesOneAfterAnotherReadAlone) {
  test::LogCapture log;
  // The four bodies are: a good one, one cut short inside a list item, schema declarations that
  // retype name as int ahead of JSON, and a good one with only count.
  const std::string bodies[] = {
      "{\"name\": \"first\", \"count\": 1, \"tags\": [\"a\", \"b\"]}",
      "{\"name\": \"broken\", \"items\": [{\"name\": ",
      "table TestRecord { name:int; } root_type TestRecord; {\"name\": 3}",
      "{\"count\": 2}",
  };
  std::vector<std::unique_ptr<TestResponse>> responses;
  // Two rounds, so that responses in the second round take parsers pooled by the first.
  for (int round = 0; round < 2; ++round) {
    for (const std::string& body : bodies) {
      auto response = std::make_unique<TestResponse>(kTestRecordSchema);
      response->ProcessBody(body.data(), body.size());
      response->MarkCompleted();
      responses.push_back(std::move(response));
    }
  }
  // A step of 4 lands on the first body of each round. In the second round, name still reads as
  // text, so the schema body changed no pooled parser.
  for (size_t i = 0; i < responses.size(); i += 4) {
    EXPECT_EQ(responses[i]->application_data()->name, "first");
    EXPECT_EQ(responses[i]->application_data()->tags.size(), 2u);
    EXPECT_TRUE(responses[i + 1]->body_parse_failed());
    EXPECT_TRUE(responses[i + 2]->body_parse_failed());
    const TestRecordT* last = responses[i + 3]->application_data();
    EXPECT_FALSE(responses[i + 3]->body_parse_failed());
    EXPECT_EQ(last->name, "");
    EXPECT_EQ(last->count, 2);
    // An empty name and no tags show that nothing of the first body carried over.
    EXPECT_TRUE(last->tags.empty());
  }
}

TEST(JsonSchemaTest, ASchemaThatDoesNotParseIsReported) {
  test::LogCapture log;
  // "table {" is cut short and "root_type Missing;" names an undeclared table. Each logs one
  // parse_status error and one assert.
  TestResponse response("table {");
  TestRequest request("root_type Missing;");
  EXPECT_EQ(log.Count(kLogLevelError, "parse_status"), 2);
  EXPECT_EQ(log.messages(kLogLevelAssert).size(), 2u);
  // A body still completes the response, as unreadable.
  std::string body = "{}";
  // "{}" would read under a valid schema, but TakeParser returns null here, so the body still
  // counts as failed.
  response.ProcessBody(body.data(), body.size());
  response.MarkCompleted();
  EXPECT_TRUE(response.body_parse_failed());
}

}  // namespace
}  // namespace rest
}  // namespace firebase
