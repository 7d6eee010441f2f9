#include "firebase/rest/json_schema.h"

#include <cctype>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "firebase/base/log.h"
#include "firebase/base/no_destructor.h"

namespace firebase {
namespace rest {
namespace internal {

namespace {

// The parser's error text quotes the body where it stopped ("instead got:
// <value>"), which may be a token. What is kept: the line and column (the
// first two numbers before "error:") and the kind of error (the fixed
// words after "error: ", up to the first character that is not a
// lower-case letter or a blank).
std::string DescribeParseError(std::string_view error) {
  std::string_view position = error;
  std::string_view kind;
  size_t marker = error.find("error: ");
  if (marker != std::string_view::npos) {
    position = error.substr(0, marker);
    kind = error.substr(marker + 7);
  }
  long numbers[2] = {0, 0};
  int found = 0;
  for (size_t i = 0; i < position.size() && found < 2;) {
    if (!std::isdigit(static_cast<unsigned char>(position[i]))) {
      ++i;
      continue;
    }
    long value = 0;
    while (i < position.size() &&
           std::isdigit(static_cast<unsigned char>(position[i]))) {
      if (value < 100000000) value = value * 10 + (position[i] - '0');
      ++i;
    }
    numbers[found++] = value;
  }
  size_t length = 0;
  while (length < kind.size() &&
         (std::islower(static_cast<unsigned char>(kind[length])) ||
          kind[length] == ' ')) {
    ++length;
  }
  while (length > 0 && kind[length - 1] == ' ') --length;
  std::string text = "line " + std::to_string(numbers[0]) + ", column " +
                     std::to_string(numbers[1]) + ": ";
  text += length > 0 ? std::string(kind.substr(0, length)) : "malformed JSON";
  return text;
}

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
  bool generate_status = flatbuffers::GenerateText(*shared_, buffer, json);
  return FIREBASE_ASSERT(generate_status);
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
    LogError("flatbuffers::Parser::Parse() failed: %s",
             DescribeParseError(parser->error_).c_str());
    return false;
  }
  return true;
}

}  // namespace internal
}  // namespace rest
}  // namespace firebase
