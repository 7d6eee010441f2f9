/*
 * Checks the direct reply reader against the schema parser over a table of bodies. For each body
 * it records whether ReadResponseBody accepts it, then feeds the same body through
 * GetAccountInfoResponse and through ParserResponse, which uses the schema alone, and compares
 * their log lines, parse-failure flags and records. Records are compared by packing them into
 * flatbuffers and comparing the bytes; when the direct reader is expected to accept a body, its
 * own record must pack to the same bytes as the parser's.
 */
#include "firebase/auth/response_body.h"

#include <flatbuffers/flatbuffers.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "firebase/auth/auth_response.h"
#include "firebase/auth/response.fbs.inc.h"
#include "testing/fake_auth_service.h"
#include "testing/log_capture.h"

namespace firebase {
namespace auth {
namespace {

using firebase::test::FakeAuthService;

// A reply read through the schema's parser only.
class ParserResponse
    : public rest::ResponseJson<fbs::Response, fbs::ResponseT> {
 public:
  // Built from kResponseSchema alone, so every body it reads goes through the schema parser.
  ParserResponse() : ResponseJson(kResponseSchema) {}
};

template <typename R>
void Fill(R* response, const std::string& body) {
  // Fill plays a complete HTTP exchange: the status line, the blank line that ends the headers,
  // the body, then completion; sizeof minus one leaves out the string's terminating null.
  static const char kStatus[] = "HTTP/1.1 200 OK\r\n";
  response->ProcessHeader(kStatus, sizeof(kStatus) - 1);
  response->ProcessHeader("\r\n", 2);
  response->ProcessBody(body.data(), body.size());
  response->MarkCompleted();
}

std::string Packed(const fbs::ResponseT& record) {
  flatbuffers::FlatBufferBuilder builder;
  // Packing turns a record into bytes, so two records, nested records and arrays included, compare
  // as plain strings.
  builder.Finish(fbs::Response::Pack(builder, &record));
  return std::string(reinterpret_cast<const char*>(builder.GetBufferPointer()),
                     builder.GetSize());
}

// Every body ends in the same record and verdict through the engine's
// replies as through the parser alone; `direct` says whether the direct
// reader takes it (the replies services send must not fall back to the
// parser) or leaves it to the parser.
TEST(ResponseBodyTest, SameRecordAsTheParserOrLeftToIt) {
  struct Case {
    std::string body;
    bool direct;
  };
  // Bodies from the fake service come first, and the direct reader must accept them; then come
  // bodies with escapes, extra whitespace, unknown members and nesting, and finally the ones left
  // to the parser.
  const Case cases[] = {
      {FakeAuthService::SignInBody("uid", std::string(600, 't'), "a@b.c"),
       true},
      {FakeAuthService::AccountInfoBody("uid", "a@b.c"), true},
      {FakeAuthService::ErrorBody(400, "EMAIL_NOT_FOUND", "EMAIL_NOT_FOUND"),
       true},
      {R"({"users":[{"localId":"u","createdAt":"1700000000000",)"
       R"("lastLoginAt":"-5","validSince":17,"passwordUpdatedAt":1.5e0}]})",
       false},
      {R"({"users":[{"localId":"u","passwordUpdatedAt":1700000000000.25,)"
       R"("emailVerified":true,"providerUserInfo":[{"providerId":"p"},{}]}],)"
       R"("unknown":{"a":[1,-2.5,"x",true,false,null,{}]},"registered":false})",
       true},
      {"{\"idToken\":\"a\\\"b\\\\c\\/d\\n\\t\\r\\b\\f\"}", true},
      {" \r\n\t{ \"idToken\" : \"t\" , \"allProviders\" : [ \"a\" , \"\" ] } ",
       true},
      {R"({"error":{"code":400,"message":"M","errors":[{"reason":"r"}]}})",
       true},
      {"{}", true},
      {R"({"kind":"identitytoolkit#ResetPasswordResponse",)"
       R"("requestType":"VERIFY_AND_CHANGE_EMAIL","email":"a@b.c",)"
       R"("newEmail":"n@b.c"})",
       true},
      {R"({"recaptchaSiteKey":"k","recaptchaStoken":"s","sessionInfo":"i",)"
       R"("temporaryProof":"p","phoneNumber":"+15550100","isNewUser":true})",
       true},
      // Left to the parser: it reads some of these, refuses others.
      {R"({"idToken":"\u0041"})", false},
      {R"({"idToken":"a","idToken":"b"})", false},
      {R"({"idToken":null})", false},
      {R"({"kind":"x",})", false},
      {R"({idToken:"x"})", false},
      {R"({"idToken":"x"} // note)", false},
      {R"({"idToken":"x"} trailing)", false},
      {R"({"registered":1})", false},
      {R"({"users":[{"validSince":1.0}]})", false},
      {R"({"users":[{"validSince":0123}]})", false},
      {R"({"users":[{"validSince":1234567890123456789}]})", false},
      {R"({"x":1e5})", false},
      {"{\"idToken\":\"caf\xc3\xa9\"}", false},
      {"{\"idToken\":\"a\tb\"}", false},
      {std::string("{\"idToken\":\"a\0b\"}", 17), false},
      {"{\"idToken\":\"x\"", false},
      {"[]", false},
      {"not json", false},
      {std::string(20, '[') + std::string(20, ']'), false},
  };
  // Captures the log output so each path's error lines can be compared.
  test::LogCapture log;
  for (const Case& c : cases) {
    fbs::ResponseT direct;
    EXPECT_EQ(ReadResponseBody(c.body, &direct), c.direct) << c.body;
    // The same verdict, record and error lines.
    GetAccountInfoResponse engine;
    ParserResponse parser;
    // Cleared before each path, so each message list holds only that path's lines.
    log.Clear();
    Fill(&engine, c.body);
    std::vector<std::string> engine_lines = log.messages();
    log.Clear();
    Fill(&parser, c.body);
    EXPECT_EQ(engine_lines, log.messages()) << c.body;
    EXPECT_EQ(engine.body_parse_failed(), parser.body_parse_failed()) << c.body;
    EXPECT_EQ(Packed(*engine.application_data()),
              Packed(*parser.application_data()))
        << c.body;
    // A body left to the parser yields no direct record worth comparing.
    if (c.direct) {
      EXPECT_EQ(Packed(direct), Packed(*parser.application_data())) << c.body;
    }
  }
}

}  // namespace
}  // namespace auth
}  // namespace firebase
