#ifndef FIREBASE_REST_RESPONSE_JSON_H_
#define FIREBASE_REST_RESPONSE_JSON_H_

#include <flatbuffers/flatbuffers.h>
#include <flatbuffers/idl.h>

#include <memory>
#include <string_view>
#include <utility>

#include "firebase/base/log.h"
#include "firebase/rest/json_schema.h"
#include "firebase/rest/response.h"

namespace firebase {
namespace rest {

// A response whose JSON body is parsed, on completion, into
// `application_data` (ObjT, the object form of the schema's root table
// FbsT) through the schema given as text. Unknown members are skipped.
// application_data is always present: a default ObjT until a body has
// been parsed, and after a body that did not parse or verify.
//
// Thread-safety: none, as Response.
template <typename FbsT, typename ObjT>
class ResponseJson : public Response {
 public:
  // `schema` must live as long as the process (see ParsedSchema).
  explicit ResponseJson(const char* schema)
      : schema_(internal::ParsedSchema::Get(schema, /*strict_json=*/false)),
        application_data_(std::make_unique<ObjT>()) {}

  // Parses the body, then completes as Response does; the transfer counts
  // as completed even when the body is unreadable (see body_parse_failed).
  void MarkCompleted() override {
    std::unique_ptr<ObjT> data;
    std::string_view text = body();
    if (!text.empty()) {
      data = std::make_unique<ObjT>();
      if (!ReadBodyDirectly(text, data.get())) data.reset();
    }
    std::unique_ptr<flatbuffers::Parser> parser;
    if (!text.empty() && data == nullptr) parser = schema_->TakeParser();
    if (parser != nullptr && internal::ParseJsonBody(parser.get(), text)) {
      const uint8_t* buffer = parser->builder_.GetBufferPointer();
      flatbuffers::Verifier verifier(buffer, parser->builder_.GetSize(),
                                     kMaxDepth, kMaxTables,
                                     /*check_alignment=*/true);
      if (verifier.VerifyBuffer<FbsT>(nullptr)) {
        data.reset(flatbuffers::GetRoot<FbsT>(buffer)->UnPack());
      } else {
        LogError("flatbuffers::Verifier::VerifyBuffer() failed");
      }
      // Only a parser that read well goes back (one that failed part-way
      // is not trusted with the next body), without this body's buffer.
      parser->builder_.Reset();
      schema_->ReturnParser(std::move(parser));
    }
    body_parse_failed_ = !text.empty() && data == nullptr;
    application_data_ = data ? std::move(data) : std::make_unique<ObjT>();
    Response::MarkCompleted();
  }

  void MarkFailed() override {
    application_data_ = std::make_unique<ObjT>();
    body_parse_failed_ = false;
    Response::MarkFailed();
  }

  const ObjT* application_data() const { return application_data_.get(); }
  // True when the body was not empty but did not parse or did not verify
  // against the schema, so that application_data does not reflect it.
  bool body_parse_failed() const { return body_parse_failed_; }

 protected:
  // A reader that fills the record directly, as the schema's parser would,
  // for the bodies it knows to read the same way; false leaves the body to
  // the parser (and `data` to be thrown away). None by default.
  virtual bool ReadBodyDirectly(std::string_view body, ObjT* data) {
    return false;
  }

  static constexpr flatbuffers::uoffset_t kMaxDepth = 64;
  static constexpr flatbuffers::uoffset_t kMaxTables = 1000000;

  internal::ParsedSchema* schema_;
  std::unique_ptr<ObjT> application_data_;
  bool body_parse_failed_ = false;
};

}  // namespace rest
}  // namespace firebase

#endif  // FIREBASE_REST_RESPONSE_JSON_H_
