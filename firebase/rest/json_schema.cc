#include "firebase/rest/json_schema.h"

#include <map>
#include <utility>

#include "firebase/app/log.h"
#include "firebase/util/no_destructor.h"

namespace firebase {
namespace rest {
namespace internal {

namespace {

// Idle reading parsers kept per schema: as many as requests complete at
// once, in practice one or two.
constexpr size_t kMaxIdleParsers = 8;

struct SchemaRegistry {
  Mutex mutex;
  // Entries live as long as the process: records keep pointers to them.
  std::map<std::pair<const char*, bool>, std::unique_ptr<ParsedSchema>> schemas;
};

SchemaRegistry& Registry() {
  static NoDestructor<SchemaRegistry> registry;
  return *registry;
}

}  // namespace

ParsedSchema* ParsedSchema::Get(const char* schema, bool strict_json) {
  if (schema == nullptr) schema = "";
  ParsedSchema* parsed;
  {
    SchemaRegistry& registry = Registry();
    MutexLock lock(registry.mutex);
    std::unique_ptr<ParsedSchema>& entry =
        registry.schemas[std::make_pair(schema, strict_json)];
    if (entry == nullptr) {
      entry.reset(new ParsedSchema(schema, strict_json));
    }
    parsed = entry.get();
  }
  if (!parsed->ok_) {
    LogError("parse_status");
    LogAssert("%s", parsed->shared_->error_.c_str());
  }
  return parsed;
}

ParsedSchema::ParsedSchema(const char* schema, bool strict_json)
    : schema_(schema), strict_json_(strict_json), shared_(NewParser()) {
  ok_ = shared_->Parse(schema_);
}

std::unique_ptr<flatbuffers::Parser> ParsedSchema::NewParser() const {
  flatbuffers::IDLOptions options;
  options.strict_json = strict_json_;
  options.skip_unexpected_fields_in_json = true;
  return std::make_unique<flatbuffers::Parser>(options);
}

bool ParsedSchema::GenerateJson(const uint8_t* buffer,
                                std::string* json) const {
  if (!flatbuffers::GenerateText(*shared_, buffer, json)) {
    LogAssert("generate_status");
    return false;
  }
  return true;
}

std::unique_ptr<flatbuffers::Parser> ParsedSchema::TakeParser() {
  if (!ok_) return nullptr;
  {
    MutexLock lock(mutex_);
    if (!idle_.empty()) {
      std::unique_ptr<flatbuffers::Parser> parser = std::move(idle_.back());
      idle_.pop_back();
      return parser;
    }
  }
  // Outside the lock: other readers need not wait for this parse.
  std::unique_ptr<flatbuffers::Parser> parser = NewParser();
  if (!parser->Parse(schema_)) return nullptr;
  return parser;
}

void ParsedSchema::ReturnParser(std::unique_ptr<flatbuffers::Parser> parser) {
  if (parser == nullptr) return;
  MutexLock lock(mutex_);
  if (idle_.size() < kMaxIdleParsers) idle_.push_back(std::move(parser));
}

bool ParseJsonBody(flatbuffers::Parser* parser, std::string_view body) {
  // The parser reads up to a NUL byte; a body holding one would be judged
  // by its head alone.
  if (body.find('\0') != std::string_view::npos) {
    LogError("flatbuffers::Parser::Parse() failed: %s",
             "the body holds a NUL byte");
    return false;
  }
  if (!parser->ParseJson(std::string(body).c_str())) {
    LogError("flatbuffers::Parser::Parse() failed: %s", parser->error_.c_str());
    return false;
  }
  return true;
}

}  // namespace internal
}  // namespace rest
}  // namespace firebase
