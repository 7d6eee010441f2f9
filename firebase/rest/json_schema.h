#ifndef FIREBASE_REST_JSON_SCHEMA_H_
#define FIREBASE_REST_JSON_SCHEMA_H_

#include <flatbuffers/idl.h>

#include <string>
#include <string_view>

namespace firebase {
namespace rest {
namespace internal {

// The non-template parts of RequestJson and ResponseJson.
//
// Thread-safety: each parser belongs to one record; no shared state.

// Parser options: unknown JSON members are skipped; `strict_json` quotes
// member names in generated text.
flatbuffers::IDLOptions JsonOptions(bool strict_json);

// Parses the schema text; a schema that does not parse is a programming
// error, reported with LogError "parse_status" and LogAssert.
void ParseSchema(flatbuffers::Parser* parser, const char* schema);

// Parses `body` as JSON of the schema's root table into the parser's
// builder. False, logged at error level, when it does not parse.
bool ParseJsonBody(flatbuffers::Parser* parser, std::string_view body);

// The JSON text of `buffer` (a finished buffer of the schema's root
// table). A failure is a programming error: LogAssert "generate_status".
bool GenerateJson(const flatbuffers::Parser& parser, const uint8_t* buffer,
                  std::string* json);

}  // namespace internal
}  // namespace rest
}  // namespace firebase

#endif  // FIREBASE_REST_JSON_SCHEMA_H_
