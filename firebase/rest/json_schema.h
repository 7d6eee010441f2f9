#ifndef FIREBASE_REST_JSON_SCHEMA_H_
#define FIREBASE_REST_JSON_SCHEMA_H_

#include <flatbuffers/idl.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "firebase/base/mutex.h"

namespace firebase {
namespace rest {
namespace internal {

// The non-template parts of RequestJson and ResponseJson.

// A schema text parsed once per process for JSON output (strict JSON:
// member names quoted) or input (unknown members skipped). Parsing a
// schema costs far more than the JSON a record reads or writes, so every
// record of a schema shares this.
//
// Thread-safety: Get, parser() and GenerateJson may be called from any
// thread (the shared parser is only read once parsed); TakeParser and
// ReturnParser likewise, the pool is guarded.
class ParsedSchema {
 public:
  // The parsed form of `schema`, which must live as long as the process
  // (the embedded schemas are static text). A schema that does not parse
  // is a programming error, reported with LogError "parse_status" and
  // LogAssert every time it is asked for; its records read nothing.
  static ParsedSchema* Get(const char* schema, bool strict_json);

  // The shared parser, for generating text.
  const flatbuffers::Parser& parser() const { return *shared_; }

  // The JSON text of `buffer` (a finished buffer of the schema's root
  // table). A failure is a programming error: LogAssert "generate_status".
  bool GenerateJson(const uint8_t* buffer, std::string* json) const;

  // Reading JSON changes a parser: each reader takes one of its own, null
  // when the schema does not parse, and gives it back when it read well.
  std::unique_ptr<flatbuffers::Parser> TakeParser();
  void ReturnParser(std::unique_ptr<flatbuffers::Parser> parser);

 private:
  ParsedSchema(const char* schema, bool strict_json);
  std::unique_ptr<flatbuffers::Parser> NewParser() const;

  const char* schema_;
  const bool strict_json_;
  std::unique_ptr<flatbuffers::Parser> shared_;
  bool ok_ = false;
  Mutex mutex_;
  std::vector<std::unique_ptr<flatbuffers::Parser>> idle_;  // Under mutex_.
};

// Parses `body` as JSON of the schema's root table into the parser's
// builder, and nothing else (never schema declarations). False, logged at
// error level, when it does not parse.
bool ParseJsonBody(flatbuffers::Parser* parser, std::string_view body);

}  // namespace internal
}  // namespace rest
}  // namespace firebase

#endif  // FIREBASE_REST_JSON_SCHEMA_H_
