#ifndef FIREBASE_REST_JSON_TEXT_READER_H_
#define FIREBASE_REST_JSON_TEXT_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace firebase {
namespace rest {
namespace internal {

// Reads JSON text of the plain form that services write, for a reader
// that fills a schema's record directly as the schema's parser would
// (which costs more than the exchange's own work). Anything else makes it
// give up rather than judge: the caller then hands the whole text to the
// parser, which alone reads (or rejects) the rarer forms, so that both
// ways end in the same record or the same error.
//
// The plain form: an object at the top with nothing but blanks (space,
// tab, CR, LF) after it; quoted member names; no comments, no trailing
// commas, no null where the reader expects a value; text of printable
// 7-bit characters and the short escapes (\" \\ \/ \b \f \n \r \t);
// integers of at most 18 digits (also quoted, as the parser takes them);
// decimals without exponent; at most kMaxDepth levels and kMaxObjects
// objects (the parser's verifier has limits of its own).
//
// Every read returns false once the reader has given up; failed() then
// says so. Thread-safety: none; one reader per text.
class JsonTextReader {
 public:
  static constexpr int kMaxDepth = 16;
  static constexpr size_t kMaxObjects = 100000;

  explicit JsonTextReader(std::string_view text) : text_(text) {}

  JsonTextReader(const JsonTextReader&) = delete;
  JsonTextReader& operator=(const JsonTextReader&) = delete;

  bool failed() const { return failed_; }

  // Enters an object; then NextMember until it returns false: true with
  // the next member's name (its value is to be read next), false past the
  // closing brace or on giving up.
  bool BeginObject();
  bool NextMember(std::string_view* name);
  // Enters an array; then NextElement until it returns false: true when
  // an element is to be read next.
  bool BeginArray();
  bool NextElement();

  bool String(std::string* value);
  bool Int64(int64_t* value);
  bool Double(double* value);
  bool Bool(bool* value);
  // Skips a value of any kind (a member nobody reads).
  bool Skip();
  // True when only blanks are left.
  bool AtEnd();

  // Gives up: the text is not of the plain form, or the caller's record
  // cannot take it (a member of the wrong kind, one given twice).
  bool GiveUp() {
    failed_ = true;
    return false;
  }

 private:
  void SkipBlanks();
  bool Peek(char c);
  bool Take(char c);
  bool Enter(char open);
  // A list's next item: false past the closing `close`.
  bool Next(char close);
  // The digits of an integer into *value, at most 18.
  bool Digits(int64_t* value);
  // The text of a quoted string without its escapes decoded; false for a
  // character outside the plain form.
  bool RawString(std::string_view* raw, bool* escaped);
  bool Literal(std::string_view word);
  // Whether the next character ends a scalar.
  bool AtDelimiter();

  std::string_view text_;
  size_t position_ = 0;
  bool failed_ = false;
  int depth_ = 0;
  size_t objects_ = 0;
  // Whether the list at each depth has had an item yet.
  bool started_[kMaxDepth + 1] = {};
};

}  // namespace internal
}  // namespace rest
}  // namespace firebase

#endif  // FIREBASE_REST_JSON_TEXT_READER_H_
