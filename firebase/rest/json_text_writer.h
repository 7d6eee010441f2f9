#ifndef FIREBASE_REST_JSON_TEXT_WRITER_H_
#define FIREBASE_REST_JSON_TEXT_WRITER_H_

#include <string>
#include <string_view>
#include <vector>

namespace firebase {
namespace rest {
namespace internal {

// Writes a flat table as JSON text byte for byte as the schema's text
// generator writes the packed record (strict JSON, two-blank indentation,
// members in schema order), without packing it first. The caller writes
// the members in schema order; a member with its default value (empty
// text, false, no elements) is left out, as packing leaves it out.
//
// Only text of 7-bit characters is written here: the generator's handling
// of other bytes (UTF-8 decoding, rejection of invalid sequences) stays
// with it. String and StringVector return false for such text; the caller
// must then use the generator, and the text written so far is garbage.
//
// Thread-safety: none; one writer per text.
class JsonTableWriter {
 public:
  // Appends to `out`, which should be empty.
  explicit JsonTableWriter(std::string* out);

  JsonTableWriter(const JsonTableWriter&) = delete;
  JsonTableWriter& operator=(const JsonTableWriter&) = delete;

  bool String(std::string_view name, const std::string& value);
  void Bool(std::string_view name, bool value);
  bool StringVector(std::string_view name,
                    const std::vector<std::string>& values);
  // Closes the table.
  void Finish();

 private:
  void Name(std::string_view name);
  // The quoted, escaped text; false for a byte outside 7 bits.
  bool Quoted(const std::string& text);

  std::string* out_;
  bool empty_ = true;
};

}  // namespace internal
}  // namespace rest
}  // namespace firebase

#endif  // FIREBASE_REST_JSON_TEXT_WRITER_H_
