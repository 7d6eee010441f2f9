// The direct reply reader against the response schema's parser: for any
// body, an authentication reply (read directly when the body is plain)
// and a reply read by the parser alone must end in the same record and
// the same verdict (parsed or not). Input: the body.
#include <flatbuffers/flatbuffers.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "firebase/base/log.h"
#include "firebase/auth/auth_response.h"
#include "firebase/auth/response.fbs.inc.h"
#include "firebase/auth/response_body.h"

namespace {

using firebase::auth::fbs::Response;
using firebase::auth::fbs::ResponseT;

// A reply read through the schema's parser only.
class ParserResponse
    : public firebase::rest::ResponseJson<Response, ResponseT> {
 public:
  ParserResponse() : ResponseJson(kResponseSchema) {}
};

// The packed record: equal records pack to equal bytes.
std::string_view Packed(flatbuffers::FlatBufferBuilder* builder,
                        const ResponseT& record) {
  builder->Finish(Response::Pack(*builder, &record));
  return std::string_view(
      reinterpret_cast<const char*>(builder->GetBufferPointer()),
      builder->GetSize());
}

template <typename R>
void Read(R* response, const uint8_t* body, size_t size) {
  static const char kStatus[] = "HTTP/1.1 200 OK\r\n";
  response->ProcessHeader(kStatus, sizeof(kStatus) - 1);
  response->ProcessHeader("\r\n", 2);
  response->ProcessBody(reinterpret_cast<const char*>(body), size);
  response->MarkCompleted();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    firebase::SetLogLevel(firebase::kLogLevelAssert);
    return true;
  }();
  (void)quiet;
  // Whether the direct reader took the body at all: it must never take
  // one the parser refuses.
  ResponseT direct;
  bool read_directly = firebase::auth::ReadResponseBody(
      std::string_view(reinterpret_cast<const char*>(data), size), &direct);

  firebase::auth::GetAccountInfoResponse engine;
  ParserResponse parser;
  Read(&engine, data, size);
  Read(&parser, data, size);
  if (engine.body_parse_failed() != parser.body_parse_failed()) {
    __builtin_trap();
  }
  if (read_directly && parser.body_parse_failed()) __builtin_trap();
  flatbuffers::FlatBufferBuilder a, b, c;
  std::string_view expected = Packed(&b, *parser.application_data());
  if (Packed(&a, *engine.application_data()) != expected) __builtin_trap();
  if (read_directly && Packed(&c, direct) != expected) __builtin_trap();
  return 0;
}
