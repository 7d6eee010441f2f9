#ifndef FIREBASE_REST_REQUEST_JSON_H_
#define FIREBASE_REST_REQUEST_JSON_H_

#include <flatbuffers/flatbuffers.h>
#include <flatbuffers/idl.h>

#include <memory>
#include <string>

#include "firebase/rest/json_schema.h"
#include "firebase/rest/request.h"

namespace firebase {
namespace rest {

// A POST request whose JSON body is generated from `application_data`
// (ObjT, the object form of the schema's root table FbsT) through the
// schema given as text. The concrete request fills application_data and
// calls UpdatePostFields; any later change needs another call, or the body
// is stale.
//
// Thread-safety: none, as Request.
template <typename FbsT, typename ObjT>
class RequestJson : public Request {
 public:
  // `schema` must live as long as the process (see ParsedSchema).
  explicit RequestJson(const char* schema)
      : schema_(internal::ParsedSchema::Get(schema, /*strict_json=*/true)),
        application_data_(std::make_unique<ObjT>()) {
    set_method("POST");
    add_header("Content-Type", "application/json");
  }

  // Renders application_data as the JSON body.
  virtual void UpdatePostFields() {
    flatbuffers::FlatBufferBuilder builder(kInitialBufferSize);
    builder.Finish(FbsT::Pack(builder, application_data_.get()));
    std::string json;
    if (schema_->GenerateJson(builder.GetBufferPointer(), &json)) {
      set_post_fields(json.data(), json.size());
    }
  }

  ObjT* application_data() { return application_data_.get(); }
  const ObjT* application_data() const { return application_data_.get(); }

 protected:
  static constexpr size_t kInitialBufferSize = 1024;

  // The schema's parser for output, shared by every request of it.
  const flatbuffers::Parser& parser() const { return schema_->parser(); }

 private:
  internal::ParsedSchema* schema_;
  std::unique_ptr<ObjT> application_data_;
};

}  // namespace rest
}  // namespace firebase

#endif  // FIREBASE_REST_REQUEST_JSON_H_
