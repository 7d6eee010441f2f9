/*
 * Converts between JSON text and Variant values. Parsing hands the text to the FlatBuffers parser,
 * which fills a FlexBuffer, and FlexToVariant walks that buffer recursively, with VectorToVariant
 * covering the FlexBuffer vector kinds. Writing recurses through AppendJson, which appends to one
 * output string and passes the pretty flag and nesting depth down for indentation.
 */
#include "firebase/util/variant_json.h"

#include <flatbuffers/flexbuffers.h>
#include <flatbuffers/idl.h>
#include <flatbuffers/util.h>

#include <charconv>
#include <map>
#include <utility>
#include <vector>

#include "firebase/base/log.h"

namespace firebase {

namespace {

// Declared ahead because FlexToVariant and VectorToVariant call each other.
template <typename FlexVector>
Variant VectorToVariant(const FlexVector& elements);

// Tests the FlexBuffer kind in a fixed order and returns the matching variant; a blob or any kind
// not listed comes back as Null.
Variant FlexToVariant(const flexbuffers::Reference& ref) {
  if (ref.IsNull()) return Variant::Null();
  if (ref.IsBool()) return Variant(ref.AsBool());
  if (ref.IsInt()) return Variant(ref.AsInt64());
  // Unsigned values above INT64_MAX wrap to negative numbers through the cast.
  if (ref.IsUInt()) return Variant(static_cast<int64_t>(ref.AsUInt64()));
  if (ref.IsFloat()) return Variant(ref.AsDouble());
  if (ref.IsKey()) return Variant(ref.AsKey());
  if (ref.IsString()) {
    const flexbuffers::String text = ref.AsString();
    return Variant(std::string(text.c_str(), text.length()));
  }
  if (ref.IsMap()) {
    const flexbuffers::Map map = ref.AsMap();
    const flexbuffers::TypedVector keys = map.Keys();
    const flexbuffers::Vector values = map.Values();
    std::map<Variant, Variant> result;
    // Keys and values share index i; emplace keeps the first of equal keys.
    for (size_t i = 0; i < keys.size(); ++i) {
      result.emplace(Variant(keys[i].AsKey()), FlexToVariant(values[i]));
    }
    return Variant(std::move(result));
  }
  if (ref.IsUntypedVector()) return VectorToVariant(ref.AsVector());
  if (ref.IsTypedVector()) return VectorToVariant(ref.AsTypedVector());
  if (ref.IsFixedTypedVector()) {
    return VectorToVariant(ref.AsFixedTypedVector());
  }
  if (ref.IsBlob()) {
    LogError("Flexbuffers containing blobs are not supported.");
  }
  return Variant::Null();
}

// Serves untyped, typed and fixed-typed FlexBuffer vectors alike, as each offers size() and
// operator[] returning a Reference.
template <typename FlexVector>
Variant VectorToVariant(const FlexVector& elements) {
  std::vector<Variant> result;
  result.reserve(elements.size());
  for (size_t i = 0; i < elements.size(); ++i) {
    result.push_back(FlexToVariant(elements[i]));
  }
  return Variant(std::move(result));
}

void AppendEscaped(std::string_view text, std::string* out) {
  // Bytes that are not UTF-8 are allowed (as \x); non-ASCII goes out as \u.
  flatbuffers::EscapeString(text.data(), text.size(), out,
                            /*allow_non_utf8=*/true, /*natural_utf8=*/false);
}

void AppendNewLine(bool pretty, int depth, std::string* out) {
  if (!pretty) return;
  out->push_back('\n');
  out->append(static_cast<size_t>(depth) * 2, ' ');
}

// False (with the error logged) when the variant cannot be written.
bool AppendJson(const Variant& variant, bool pretty, int depth,
                std::string* out) {
  // Large enough for any int64 (at most 20 characters) and for a double at 17 significant digits
  // with sign and exponent.
  char buffer[32];
  switch (variant.type()) {
    case Variant::kTypeNull:
      out->append("null");
      return true;
    case Variant::kTypeInt64: {
      auto result =
          std::to_chars(buffer, buffer + sizeof(buffer), variant.int64_value());
      out->append(buffer, result.ptr);
      return true;
    }
    case Variant::kTypeDouble: {
      // 17 significant digits bring back the same double; to_chars, unlike
      // printf, ignores the C locale's decimal point.
      auto result =
          std::to_chars(buffer, buffer + sizeof(buffer), variant.double_value(),
                        std::chars_format::general, 17);
      // General format drops a zero fraction: 3.0 is written as 3, which reads back as Int64.
      out->append(buffer, result.ptr);
      return true;
    }
    case Variant::kTypeBool:
      out->append(variant.bool_value() ? "true" : "false");
      return true;
    case Variant::kTypeStaticString:
    case Variant::kTypeMutableString:
      AppendEscaped(variant.string_view(), out);
      return true;
    case Variant::kTypeVector: {
      out->push_back('[');
      bool first = true;
      for (const Variant& element : variant.vector()) {
        // The comma precedes the newline, so every line but the last of a container ends with a
        // comma.
        if (!first) out->push_back(',');
        first = false;
        AppendNewLine(pretty, depth + 1, out);
        if (!AppendJson(element, pretty, depth + 1, out)) return false;
      }
      // Runs even for an empty vector, so at depth 1 pretty output gives the bracket, a newline,
      // two blanks and the closing bracket.
      AppendNewLine(pretty, depth, out);
      out->push_back(']');
      return true;
    }
    case Variant::kTypeMap: {
      out->push_back('{');
      bool first = true;
      for (const auto& [key, value] : variant.map()) {
        // A blob key is checked first so it reports the blob message; Null, vector and map keys
        // fall to the second check.
        if (key.is_blob()) {
          LogError("Variants containing blobs are not supported.");
          return false;
        }
        if (!key.is_numeric() && !key.is_bool() && !key.is_string()) {
          LogError(
              "Variants of non-fundamental types may not be used as map "
              "keys.");
          return false;
        }
        if (!first) out->push_back(',');
        first = false;
        AppendNewLine(pretty, depth + 1, out);
        // Keys are written as their AsString() text: Int64 1 as "1", Double 0.5 as
        // "0.5000000000000000", true as "true".
        AppendEscaped(key.AsString().string_view(), out);
        out->append(pretty ? ": " : ":");
        // A failure anywhere inside stops the whole write at once; the caller drops what was
        // appended so far.
        if (!AppendJson(value, pretty, depth + 1, out)) return false;
      }
      AppendNewLine(pretty, depth, out);
      out->push_back('}');
      return true;
    }
    case Variant::kTypeStaticBlob:
    case Variant::kTypeMutableBlob:
      LogError("Variants containing blobs are not supported.");
      return false;
  }
  return false;
}

}  // namespace

Variant JsonToVariant(const char* json) {
  if (json == nullptr) return Variant::Null();
  flatbuffers::Parser parser;
  flexbuffers::Builder builder(256);
  // The parser stops at its nesting limit, so the conversion below never
  // recurses deeper than that either.
  if (!parser.ParseFlexBuffer(json, nullptr, &builder)) {
    return Variant::Null();
  }
  return FlexToVariant(flexbuffers::GetRoot(builder.GetBuffer()));
}

std::string VariantToJson(const Variant& variant, bool pretty) {
  std::string out;
  // On failure the partly written text is discarded, so callers get either complete JSON or "".
  if (!AppendJson(variant, pretty, 0, &out)) return std::string();
  return out;
}

const Variant* JsonMember(const Variant& object, const char* name) {
  if (!object.is_map()) return nullptr;
  // Variant(name) is a string key that matches any string kind by text; a null name becomes Null,
  // which no map built by FlexToVariant holds as a key.
  auto found = object.map().find(Variant(name));
  return found == object.map().end() ? nullptr : &found->second;
}

std::string JsonStringMember(const Variant& object, const char* name) {
  const Variant* value = JsonMember(object, name);
  // string_value() is zero-terminated, so the returned copy ends at the first zero byte of the
  // text.
  return value != nullptr && value->is_string() ? value->string_value() : "";
}

}  // namespace firebase
