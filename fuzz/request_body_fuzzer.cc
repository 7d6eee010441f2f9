// The direct request writer against the request schema's generator: for
// any record, a body the writer takes must be byte for byte the
// generator's. Input: the record's members in schema order, each text
// taken from the input (a length byte, then the bytes), each flag one
// byte, each list a count byte and its texts.
#include <flatbuffers/flatbuffers.h>
#include <flatbuffers/idl.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "firebase/auth/request.fbs.inc.h"
#include "firebase/auth/request_body.h"
#include "firebase/base/log.h"
#include "firebase/rest/json_schema.h"

namespace {

using firebase::auth::fbs::Request;
using firebase::auth::fbs::RequestT;

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint8_t Byte() {
    if (size_ == 0) return 0;
    --size_;
    return *data_++;
  }
  std::string Text() {
    size_t length = std::min<size_t>(Byte() % 64, size_);
    std::string text(reinterpret_cast<const char*>(data_), length);
    data_ += length;
    size_ -= length;
    return text;
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> texts(Byte() % 4);
    for (std::string& text : texts) text = Text();
    return texts;
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    firebase::SetLogLevel(firebase::kLogLevelAssert);
    return true;
  }();
  (void)quiet;
  Input in(data, size);
  RequestT record;
  for (std::string* text :
       {&record.email, &record.password, &record.displayName}) {
    *text = in.Text();
  }
  record.returnSecureToken = in.Byte() & 1;
  for (std::string* text :
       {&record.identifier, &record.continueUri, &record.localId,
        &record.accessToken, &record.idToken, &record.requestUri,
        &record.postBody, &record.providerId, &record.oAuthSecret,
        &record.requestType, &record.oobCode, &record.newPassword,
        &record.appToken}) {
    *text = in.Text();
  }
  record.isSandbox = in.Byte() & 1;
  for (std::string* text : {&record.token, &record.grantType, &record.code,
                            &record.refreshToken, &record.photoUrl}) {
    *text = in.Text();
  }
  record.deleteAttribute = in.Texts();
  record.deleteProvider = in.Texts();
  record.nonce = in.Text();
  record.newEmail = in.Text();
  for (std::string* text : {&record.continueUrl, &record.dynamicLinkDomain}) {
    *text = in.Text();
  }
  record.canHandleCodeInApp = in.Byte() & 1;
  for (std::string* text : {&record.iOSBundleId, &record.androidPackageName}) {
    *text = in.Text();
  }
  record.androidInstallApp = in.Byte() & 1;
  for (std::string* text :
       {&record.androidMinimumVersion, &record.linkDomain, &record.tokenType,
        &record.phoneNumber, &record.recaptchaToken, &record.sessionInfo,
        &record.operation}) {
    *text = in.Text();
  }

  std::string direct;
  if (!firebase::auth::WriteRequestBody(record, &direct)) return 0;
  const flatbuffers::Parser& parser =
      firebase::rest::internal::ParsedSchema::Get(kRequestSchema,
                                                  /*strict_json=*/true)
          ->parser();
  flatbuffers::FlatBufferBuilder builder;
  builder.Finish(Request::Pack(builder, &record));
  std::string generated;
  if (!flatbuffers::GenerateText(parser, builder.GetBufferPointer(),
                                 &generated)) {
    __builtin_trap();  // The writer took a record the generator refuses.
  }
  if (direct != generated) __builtin_trap();
  return 0;
}
