/*
 * Scans JSON text forward through a string_view, consuming as each read succeeds and moving
 * position_. Any mismatch calls GiveUp, which latches failed_, and every later read then returns
 * false. Objects and arrays go through Enter and Next: depth_ counts open levels, and
 * started_[depth_] says whether a comma is due before the next item. Scalars are read by
 * RawString, Digits and AtDelimiter. Skip walks a value of any kind, recursing for nested lists.
 */
#include "firebase/rest/json_text_reader.h"

#include <charconv>

#include "firebase/rest/json_plain_run.h"

namespace firebase {
namespace rest {
namespace internal {

namespace {

// The largest 18-digit value, 999999999999999999, is below 2^63-1, so result * 10 never overflows
// and negating the result stays in range.
constexpr int kMaxDigits = 18;  // Any such integer fits in 64 bits.

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void JsonTextReader::SkipBlanks() {
  while (position_ < text_.size()) {
    char c = text_[position_];
    // Only the four JSON blanks are skipped; any other byte stops here and is judged by the next
    // read.
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return;
    ++position_;
  }
}

bool JsonTextReader::Peek(char c) {
  return position_ < text_.size() && text_[position_] == c;
}

bool JsonTextReader::Take(char c) {
  if (!Peek(c)) return false;
  ++position_;
  return true;
}

// At the end of the text this gives false. A scalar with nothing after it, such as a bare 12,
// therefore gives up, since inside an object a closer must follow.
bool JsonTextReader::AtDelimiter() {
  if (position_ >= text_.size()) return false;
  switch (text_[position_]) {
    case ' ':
    case '\t':
    case '\r':
    case '\n':
    case ',':
    case '}':
    case ']':
      return true;
    default:
      return false;
  }
}

// substr clamps at the end, so a shorter remainder simply fails to match.
bool JsonTextReader::Literal(std::string_view word) {
  if (text_.substr(position_, word.size()) != word) return false;
  position_ += word.size();
  return true;
}

bool JsonTextReader::Enter(char open) {
  if (failed_) return false;
  SkipBlanks();
  // Refusing a 17th level keeps started_[++depth_] inside its kMaxDepth + 1 slots.
  if (!Take(open) || depth_ == kMaxDepth) return GiveUp();
  // Counts every object in the whole text, not just the open ones.
  if (open == '{' && ++objects_ > kMaxObjects) return GiveUp();
  started_[++depth_] = false;
  return true;
}

bool JsonTextReader::Next(char close) {
  if (failed_) return false;
  SkipBlanks();
  // The closer is tried before the comma: an empty list ends at once, and after items the closer
  // stands where a comma would.
  if (Take(close)) {
    --depth_;
    return false;
  }
  if (started_[depth_]) {
    if (!Take(',')) return GiveUp();
    SkipBlanks();
    // A trailing comma is the parser's to judge.
    if (Peek(close)) return GiveUp();
  }
  started_[depth_] = true;
  return true;
}

bool JsonTextReader::BeginObject() { return Enter('{'); }

bool JsonTextReader::NextMember(std::string_view* name) {
  if (!Next('}')) return false;
  bool escaped = false;
  if (!RawString(name, &escaped)) return false;
  // Names are handed out as raw views of the text, which equal the real name only when nothing in
  // them is escaped.
  if (escaped) return GiveUp();
  SkipBlanks();
  return Take(':') || GiveUp();
}

bool JsonTextReader::BeginArray() { return Enter('['); }

bool JsonTextReader::NextElement() { return Next(']'); }

bool JsonTextReader::RawString(std::string_view* raw, bool* escaped) {
  if (failed_) return false;
  SkipBlanks();
  if (!Take('"')) return GiveUp();
  size_t start = position_;
  for (;;) {
    // PlainJsonRun jumps over ordinary bytes. The loop then handles the byte it stopped at: a
    // quote ends the string, a backslash starts an escape, and any other byte gives up.
    position_ += PlainJsonRun(text_.substr(position_));
    if (position_ >= text_.size()) return GiveUp();
    char c = text_[position_];
    if (c == '"') {
      *raw = text_.substr(start, position_ - start);
      ++position_;
      return true;
    }
    // A control or non-ASCII character.
    if (c != '\\') return GiveUp();
    // A backslash as the last byte of the text.
    if (position_ + 1 >= text_.size()) return GiveUp();
    switch (text_[position_ + 1]) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        break;
      default:
        return GiveUp();
    }
    *escaped = true;
    // Stepping over both bytes keeps an escaped quote from ending the string.
    position_ += 2;
  }
}

bool JsonTextReader::String(std::string* value) {
  std::string_view raw;
  bool escaped = false;
  if (!RawString(&raw, &escaped)) return false;
  if (!escaped) {
    value->assign(raw);
    return true;
  }
  value->clear();
  value->reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c != '\\') {
      value->push_back(c);
      continue;
    }
    // ++i stays inside raw because RawString checked that every backslash has an escape letter
    // after it.
    switch (raw[++i]) {
      case 'b':
        c = '\b';
        break;
      case 'f':
        c = '\f';
        break;
      case 'n':
        c = '\n';
        break;
      case 'r':
        c = '\r';
        break;
      case 't':
        c = '\t';
        break;
      default:  // " \ /
        c = raw[i];
    }
    value->push_back(c);
  }
  return true;
}

bool JsonTextReader::Digits(int64_t* value) {
  size_t start = position_;
  int64_t result = 0;
  while (position_ < text_.size() && IsDigit(text_[position_])) {
    // Checked before adding, so a 19th digit gives up before it is added.
    if (position_ - start == kMaxDigits) return GiveUp();
    result = result * 10 + (text_[position_] - '0');
    ++position_;
  }
  size_t count = position_ - start;
  // Leading zeros are the parser's to judge.
  if (count == 0 || (count > 1 && text_[start] == '0')) return GiveUp();
  *value = result;
  return true;
}

bool JsonTextReader::Int64(int64_t* value) {
  if (failed_) return false;
  SkipBlanks();
  // A quoted "-7" gives quoted, negative, magnitude 7, then the closing quote, so -7. Unquoted, a
  // delimiter must follow, so 12x or 1.5 gives up.
  bool quoted = Take('"');
  bool negative = Take('-');
  int64_t magnitude;
  if (!Digits(&magnitude)) return false;
  if (quoted ? !Take('"') : !AtDelimiter()) return GiveUp();
  *value = negative ? -magnitude : magnitude;
  return true;
}

bool JsonTextReader::Double(double* value) {
  if (failed_) return false;
  SkipBlanks();
  size_t start = position_;
  Take('-');
  int64_t ignored;
  if (!Digits(&ignored)) return false;
  // No exponent is read: in 1e5 the e is not a delimiter, so the read gives up. 1. with no digits
  // after the point gives up as well.
  if (Take('.')) {
    size_t fraction = position_;
    while (position_ < text_.size() && IsDigit(text_[position_])) ++position_;
    if (position_ == fraction || position_ - fraction > kMaxDigits) {
      return GiveUp();
    }
  }
  if (!AtDelimiter()) return GiveUp();
  // Correctly rounded and independent of the locale, as the parser reads.
  const char* first = text_.data() + start;
  const char* last = text_.data() + position_;
  // Parsing starts at start, so a leading minus is part of the value.
  auto [end, error] = std::from_chars(first, last, *value);
  return (error == std::errc() && end == last) || GiveUp();
}

bool JsonTextReader::Bool(bool* value) {
  if (failed_) return false;
  SkipBlanks();
  if (Literal("true")) {
    *value = true;
  } else if (Literal("false")) {
    *value = false;
  } else {
    return GiveUp();
  }
  // A delimiter must follow, so trueish gives up.
  return AtDelimiter() || GiveUp();
}

bool JsonTextReader::Skip() {
  if (failed_) return false;
  SkipBlanks();
  if (position_ >= text_.size()) return GiveUp();
  char c = text_[position_];
  // The brace was just seen, so BeginObject can fail only on depth or the object count. !failed_
  // tells a loop that ended at the closer from one that gave up.
  if (c == '{') {
    BeginObject();
    std::string_view name;
    while (NextMember(&name)) {
      if (!Skip()) return false;
    }
    return !failed_;
  }
  if (c == '[') {
    BeginArray();
    while (NextElement()) {
      if (!Skip()) return false;
    }
    return !failed_;
  }
  if (c == '"') {
    std::string_view raw;
    bool escaped;
    return RawString(&raw, &escaped);
  }
  if (c == 't' || c == 'f') {
    bool ignored;
    return Bool(&ignored);
  }
  // null is accepted only here; the typed reads give up on it.
  if (c == 'n') return (Literal("null") && AtDelimiter()) || GiveUp();
  double ignored;
  // Anything else is tried as a number, so a bare word gives up in Digits.
  return Double(&ignored);
}

bool JsonTextReader::AtEnd() {
  if (failed_) return false;
  SkipBlanks();
  return position_ == text_.size();
}

}  // namespace internal
}  // namespace rest
}  // namespace firebase
