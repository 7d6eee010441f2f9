/*
 * Writes a table's JSON by appending to the caller's string. The constructor opens the table, and
 * each non-default member writes its name and then its value. Finish closes the table. empty_
 * records whether any member was written, which picks the separator before each name and the form
 * of the closer.
 */
#include "firebase/rest/json_text_writer.h"

#include "firebase/rest/json_plain_run.h"

namespace firebase {
namespace rest {
namespace internal {

JsonTableWriter::JsonTableWriter(std::string* out) : out_(out) {
  out_->append("{\n");
}

void JsonTableWriter::Name(std::string_view name) {
  // Two members a and b give {\n  "a": x,\n  "b": y\n}\n.
  out_->append(empty_ ? "  \"" : ",\n  \"");
  out_->append(name);
  out_->append("\": ");
  empty_ = false;
}

bool JsonTableWriter::Quoted(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  out_->push_back('"');
  size_t i = 0;
  for (;;) {
    // The plain run is copied in one append; each pass then deals with the single byte that
    // stopped it.
    size_t run = PlainJsonRun(std::string_view(text).substr(i));
    out_->append(text, i, run);
    i += run;
    if (i == text.size()) break;
    char c = text[i++];
    auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out_->append("\\\"");
        break;
      case '\\':
        out_->append("\\\\");
        break;
      case '\b':
        out_->append("\\b");
        break;
      case '\f':
        out_->append("\\f");
        break;
      case '\n':
        out_->append("\\n");
        break;
      case '\r':
        out_->append("\\r");
        break;
      case '\t':
        out_->append("\\t");
        break;
      default:
        // A control character or DEL is written as \u00XX; non-ASCII is
        // refused.
        if (byte >= 0x80) return false;
        out_->append("\\u00");
        out_->push_back(kHex[byte >> 4]);
        out_->push_back(kHex[byte & 0xf]);
    }
  }
  out_->push_back('"');
  return true;
}

bool JsonTableWriter::String(std::string_view name, const std::string& value) {
  if (value.empty()) return true;
  Name(name);
  return Quoted(value);
}

void JsonTableWriter::Bool(std::string_view name, bool value) {
  if (!value) return;
  Name(name);
  out_->append("true");
}

bool JsonTableWriter::StringVector(std::string_view name,
                                   const std::vector<std::string>& values) {
  if (values.empty()) return true;
  Name(name);
  out_->append("[\n");
  for (size_t i = 0; i < values.size(); ++i) {
    out_->append(i == 0 ? "    " : ",\n    ");
    if (!Quoted(values[i])) return false;
  }
  out_->append("\n  ]");
  return true;
}

// With no members the text is {\n}\n, the body the request test expects for an empty record.
void JsonTableWriter::Finish() { out_->append(empty_ ? "}\n" : "\n}\n"); }

}  // namespace internal
}  // namespace rest
}  // namespace firebase
