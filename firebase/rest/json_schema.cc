#include "firebase/rest/json_schema.h"

#include "firebase/app/log.h"

namespace firebase {
namespace rest {
namespace internal {

flatbuffers::IDLOptions JsonOptions(bool strict_json) {
  flatbuffers::IDLOptions options;
  options.strict_json = strict_json;
  options.skip_unexpected_fields_in_json = true;
  return options;
}

void ParseSchema(flatbuffers::Parser* parser, const char* schema) {
  if (!parser->Parse(schema != nullptr ? schema : "")) {
    LogError("parse_status");
    LogAssert("%s", parser->error_.c_str());
  }
}

bool ParseJsonBody(flatbuffers::Parser* parser, std::string_view body) {
  // The parser reads up to a NUL byte; a body holding one would be judged
  // by its head alone.
  if (body.find('\0') != std::string_view::npos) {
    LogError("flatbuffers::Parser::Parse() failed: %s",
             "the body holds a NUL byte");
    return false;
  }
  if (!parser->Parse(std::string(body).c_str())) {
    LogError("flatbuffers::Parser::Parse() failed: %s", parser->error_.c_str());
    return false;
  }
  return true;
}

bool GenerateJson(const flatbuffers::Parser& parser, const uint8_t* buffer,
                  std::string* json) {
  if (!flatbuffers::GenerateText(parser, buffer, json)) {
    LogAssert("generate_status");
    return false;
  }
  return true;
}

}  // namespace internal
}  // namespace rest
}  // namespace firebase
