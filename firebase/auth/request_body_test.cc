/*
 * Checks WriteRequestBody against the schema's own text generator. Each case's record is packed
 * into a flatbuffer and rendered by GenerateText under a strict-JSON parser of kRequestSchema, and
 * the two strings must be identical. Cases whose text holds a byte of 0x80 or above must be
 * refused by the writer and are never compared.
 */
#include "firebase/auth/request_body.h"

#include <flatbuffers/flatbuffers.h>
#include <flatbuffers/idl.h>
#include <gtest/gtest.h>

#include <string>

#include "firebase/auth/request.fbs.inc.h"
#include "firebase/rest/json_schema.h"

namespace firebase {
namespace auth {
namespace {

// The generator's rendering of the packed record; false when it refuses.
bool Generated(const fbs::RequestT& record, std::string* json) {
  // Packing comes first because GenerateText renders a finished buffer, not the object record.
  flatbuffers::FlatBufferBuilder builder;
  builder.Finish(fbs::Request::Pack(builder, &record));
  return flatbuffers::GenerateText(
      rest::internal::ParsedSchema::Get(kRequestSchema, /*strict_json=*/true)
          ->parser(),
      builder.GetBufferPointer(), json);
}

// Every record the writer takes is rendered byte for byte as the
// generator renders it; text beyond 7 bits is left to the generator.
TEST(RequestBodyTest, SameBytesAsTheGeneratorOrLeftToIt) {
  // `direct` is the result WriteRequestBody must give: true when it writes the record itself,
  // false when it must refuse.
  struct Case {
    const char* name;
    fbs::RequestT record;
    bool direct;
  };
  // Builds a record from a filling lambda, so each case can be written inline in the array.
  auto with = [](auto fill) {
    fbs::RequestT record;
    fill(&record);
    return record;
  };
  const Case cases[] = {
      {"empty", {}, true},
      {"password sign-in", with([](fbs::RequestT* r) {
         r->email = "someone@example.com";
         r->password = "secret";
         r->returnSecureToken = true;
       }),
       true},
      {"every member", with([](fbs::RequestT* r) {
         // Every text member gets the same short value, so a mismatch points to a key's name or
         // its place in the order rather than to escaping.
         for (std::string* text :
              {&r->email,       &r->password,     &r->displayName,
               &r->identifier,  &r->continueUri,  &r->localId,
               &r->accessToken, &r->idToken,      &r->requestUri,
               &r->postBody,    &r->providerId,   &r->oAuthSecret,
               &r->requestType, &r->oobCode,      &r->newPassword,
               &r->appToken,    &r->token,        &r->grantType,
               &r->code,        &r->refreshToken, &r->photoUrl,
               &r->nonce,       &r->newEmail}) {
           *text = "v";
         }
         // The settings of e-mail actions, the revocation's token type and
         // phone verification.
         for (std::string* text :
              {&r->continueUrl, &r->dynamicLinkDomain, &r->iOSBundleId,
               &r->androidPackageName, &r->androidMinimumVersion,
               &r->linkDomain, &r->tokenType, &r->phoneNumber,
               &r->recaptchaToken, &r->sessionInfo, &r->operation}) {
           *text = "v";
         }
         // All four booleans are set, so each one's place among the strings is compared.
         r->returnSecureToken = true;
         r->isSandbox = true;
         r->canHandleCodeInApp = true;
         r->androidInstallApp = true;
         r->deleteAttribute = {"DISPLAY_NAME", "PHOTO_URL"};
         // A list whose only element is empty text.
         r->deleteProvider = {""};
       }),
       true},
      {"escapes", with([](fbs::RequestT* r) {
         // Quote, backslash, slash, each short escape, two other control bytes, 0x7f and tilde all
         // lie below 0x80, so the writer must accept them and escape them exactly as the generator
         // does.
         r->displayName = "q\"b\\s/n\nt\tr\rb\bf\f\x01\x1f\x7f~ ";
       }),
       true},
      {"last member only", with([](fbs::RequestT* r) { r->operation = "e"; }),
       true},
      {"phone verification", with([](fbs::RequestT* r) {
         r->phoneNumber = "+1 555-0100";
         r->recaptchaToken = "03AFcWeA-x_y";
       }),
       true},
      {"new e-mail only", with([](fbs::RequestT* r) { r->newEmail = "e"; }),
       true},
      {"settings of an e-mail action", with([](fbs::RequestT* r) {
         r->requestType = "EMAIL_SIGNIN";
         r->email = "a@example.com";
         r->continueUrl = "https://example.com/done?x=1&y=2";
         r->canHandleCodeInApp = true;
         r->androidInstallApp = false;
         r->linkDomain = "links.example.com";
       }),
       true},
      {"UTF-8", with([](fbs::RequestT* r) { r->displayName = "caf\xc3\xa9"; }),
       false},
      {"not UTF-8", with([](fbs::RequestT* r) { r->password = "\xff"; }),
       false},
      {"in a list", with([](fbs::RequestT* r) {
         // A byte above 7 bits inside a list element must also make the writer refuse, even after
         // an accepted element.
         r->deleteProvider = {"a", "\xc3\xa9"};
       }),
       false},
  };
  for (const Case& c : cases) {
    std::string direct;
    EXPECT_EQ(WriteRequestBody(c.record, &direct), c.direct) << c.name;
    // Refused cases only have their false result checked; the generator is not run for them.
    if (!c.direct) continue;
    std::string generated;
    // ASSERT ends the whole test at the first accepted case the generator itself refuses.
    ASSERT_TRUE(Generated(c.record, &generated)) << c.name;
    EXPECT_EQ(direct, generated) << c.name;
  }
}

}  // namespace
}  // namespace auth
}  // namespace firebase
