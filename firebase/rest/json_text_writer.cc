#include "firebase/rest/json_text_writer.h"

namespace firebase {
namespace rest {
namespace internal {

JsonTableWriter::JsonTableWriter(std::string* out) : out_(out) {
  out_->append("{\n");
}

void JsonTableWriter::Name(std::string_view name) {
  out_->append(empty_ ? "  \"" : ",\n  \"");
  out_->append(name);
  out_->append("\": ");
  empty_ = false;
}

bool JsonTableWriter::Quoted(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  out_->push_back('"');
  for (char c : text) {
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
        if (byte >= 0x80) return false;
        if (byte < 0x20 || byte == 0x7f) {
          out_->append("\\u00");
          out_->push_back(kHex[byte >> 4]);
          out_->push_back(kHex[byte & 0xf]);
        } else {
          out_->push_back(c);
        }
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

void JsonTableWriter::Finish() { out_->append(empty_ ? "}\n" : "\n}\n"); }

}  // namespace internal
}  // namespace rest
}  // namespace firebase
