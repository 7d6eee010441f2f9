/*
 * Converts values between the standard message codec, JSON text and Pigeon records. A
 * RecordTableSerializer gives each name in its table a type code from 128 upward, writes a record
 * as that code followed by its fields list, and reads the code back into a Record.
 * SerializerForChannel picks the core, auth or plain table from the channel prefix, and Encode and
 * Decode pass a whole message through that serializer. FromJson parses JSON into a FlexBuffer and
 * walks it, turning {"$record": name, "fields": [...]} objects into records. ToJson writes that
 * same form back out.
 */
#include "interface/pigeon_values.h"

#include <flatbuffers/flexbuffers.h>
#include <flatbuffers/idl.h>
#include <flatbuffers/util.h>

#include <charconv>
#include <limits>

#include "interface/record_tables.h"
#include "platform/flutter/byte_buffer_streams.h"

namespace pigeon_values {

namespace {

// The first name in a table gets code 128, the second 129, and so on. Lower codes stay with the
// standard codec.
constexpr uint8_t kFirstCode = 128;

template <size_t kCount>
std::vector<std::string> Names(const char* const (&names)[kCount]) {
  return std::vector<std::string>(names, names + kCount);
}

// Built once on first use and never freed, so the returned references stay valid for the life of
// the program.
const RecordTableSerializer& CoreSerializer() {
  static auto* serializer = new RecordTableSerializer(Names(kCoreRecordNames));
  return *serializer;
}

const RecordTableSerializer& AuthSerializer() {
  static auto* serializer = new RecordTableSerializer(Names(kAuthRecordNames));
  return *serializer;
}

// An empty table, so the standard codec handles every value.
const RecordTableSerializer& PlainSerializer() {
  static auto* serializer = new RecordTableSerializer({});
  return *serializer;
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

template <typename FlexVector>
std::optional<flutter::EncodableValue> FromFlexVector(
    const FlexVector& elements, const RecordTableSerializer& serializer,
    std::string* error);

// On failure this sets *error and returns nothing, and the failure passes up through every
// enclosing call.
std::optional<flutter::EncodableValue> FromFlex(
    const flexbuffers::Reference& ref, const RecordTableSerializer& serializer,
    std::string* error) {
  if (ref.IsNull()) return flutter::EncodableValue();
  if (ref.IsBool()) return flutter::EncodableValue(ref.AsBool());
  // Integers that fit in 32 bits become int32 and larger ones become int64. For example, 5 becomes
  // int32 5 and 3000000000 becomes int64.
  if (ref.IsInt() || ref.IsUInt()) {
    int64_t value = ref.AsInt64();
    if (value >= std::numeric_limits<int32_t>::min() &&
        value <= std::numeric_limits<int32_t>::max()) {
      return flutter::EncodableValue(static_cast<int32_t>(value));
    }
    return flutter::EncodableValue(value);
  }
  if (ref.IsFloat()) return flutter::EncodableValue(ref.AsDouble());
  if (ref.IsString() || ref.IsKey()) {
    return flutter::EncodableValue(ref.AsString().str());
  }
  if (ref.IsMap()) {
    flexbuffers::Map map = ref.AsMap();
    // A map whose "$record" key is not null is a record. Its name must be in this serializer's
    // table, where a CodeOf result of 0 means the name is absent.
    flexbuffers::Reference type = map["$record"];
    if (!type.IsNull()) {
      std::string name = type.AsString().str();
      if (serializer.CodeOf(name) == 0) {
        *error = "no record \"" + name + "\" on this channel";
        return std::nullopt;
      }
      flexbuffers::Reference fields = map["fields"];
      if (!fields.IsVector()) {
        *error = "record \"" + name + "\" needs \"fields\": [...]";
        return std::nullopt;
      }
      // The fields are converted with the same serializer, so nested records resolve too.
      auto list = FromFlex(fields, serializer, error);
      if (!list) return std::nullopt;
      return MakeRecord(serializer, name,
                        std::get<flutter::EncodableList>(*list));
    }
    // Any other map becomes an EncodableMap with string keys.
    flutter::EncodableMap result;
    flexbuffers::TypedVector keys = map.Keys();
    flexbuffers::Vector values = map.Values();
    for (size_t i = 0; i < keys.size(); ++i) {
      auto value = FromFlex(values[i], serializer, error);
      if (!value) return std::nullopt;
      result.emplace(flutter::EncodableValue(std::string(keys[i].AsKey())),
                     std::move(*value));
    }
    return flutter::EncodableValue(std::move(result));
  }
  // Untyped, typed and fixed-typed vectors all become plain lists.
  if (ref.IsUntypedVector())
    return FromFlexVector(ref.AsVector(), serializer, error);
  if (ref.IsTypedVector()) {
    return FromFlexVector(ref.AsTypedVector(), serializer, error);
  }
  if (ref.IsFixedTypedVector()) {
    return FromFlexVector(ref.AsFixedTypedVector(), serializer, error);
  }
  *error = "unsupported JSON value";
  return std::nullopt;
}

template <typename FlexVector>
std::optional<flutter::EncodableValue> FromFlexVector(
    const FlexVector& elements, const RecordTableSerializer& serializer,
    std::string* error) {
  flutter::EncodableList list;
  for (size_t i = 0; i < elements.size(); ++i) {
    auto value = FromFlex(elements[i], serializer, error);
    if (!value) return std::nullopt;
    list.push_back(std::move(*value));
  }
  return flutter::EncodableValue(std::move(list));
}

// Writes text as a quoted, escaped JSON string. Bytes that are not UTF-8 are accepted rather than
// rejected.
void AppendString(const std::string& text, std::string* out) {
  flatbuffers::EscapeString(text.data(), text.size(), out,
                            /*allow_non_utf8=*/true, /*natural_utf8=*/true);
}

template <typename T>
void AppendNumbers(const std::vector<T>& numbers, std::string* out);

void AppendJson(const flutter::EncodableValue& value, std::string* out) {
  // to_chars writes the shortest form that reads back as the same double, for example 0.1 as
  // "0.1". 40 bytes holds any such form.
  char buffer[40];
  if (std::holds_alternative<std::monostate>(value)) {
    out->append("null");
  } else if (const auto* b = std::get_if<bool>(&value)) {
    out->append(*b ? "true" : "false");
  } else if (const auto* i = std::get_if<int32_t>(&value)) {
    out->append(std::to_string(*i));
  } else if (const auto* l = std::get_if<int64_t>(&value)) {
    out->append(std::to_string(*l));
  } else if (const auto* d = std::get_if<double>(&value)) {
    auto end = std::to_chars(buffer, buffer + sizeof(buffer), *d).ptr;
    out->append(buffer, end);
  } else if (const auto* s = std::get_if<std::string>(&value)) {
    AppendString(*s, out);
  } else if (const auto* list = std::get_if<flutter::EncodableList>(&value)) {
    out->push_back('[');
    for (size_t k = 0; k < list->size(); ++k) {
      if (k) out->push_back(',');
      AppendJson((*list)[k], out);
    }
    out->push_back(']');
  } else if (const auto* map = std::get_if<flutter::EncodableMap>(&value)) {
    out->push_back('{');
    bool first = true;
    for (const auto& [key, element] : *map) {
      if (!first) out->push_back(',');
      first = false;
      if (const auto* text = std::get_if<std::string>(&key)) {
        AppendString(*text, out);
      } else {  // JSON keys are strings: a key of another type as its JSON
        // The key is written as JSON and then quoted, so the integer key 7 becomes "7".
        std::string inner;
        AppendJson(key, &inner);
        AppendString(inner, out);
      }
      out->push_back(':');
      AppendJson(element, out);
    }
    out->push_back('}');
  } else if (const Record* record = AsRecord(value)) {
    // This is the same shape that FromFlex reads, so ToJson and FromJson round-trip a record with
    // the same serializer.
    out->append("{\"$record\":");
    AppendString(record->name, out);
    out->append(",\"fields\":");
    AppendJson(flutter::EncodableValue(record->fields), out);
    out->push_back('}');
  } else if (const auto* bytes = std::get_if<std::vector<uint8_t>>(&value)) {
    AppendNumbers(*bytes, out);
  } else if (const auto* ints = std::get_if<std::vector<int32_t>>(&value)) {
    AppendNumbers(*ints, out);
  } else if (const auto* longs = std::get_if<std::vector<int64_t>>(&value)) {
    AppendNumbers(*longs, out);
  } else if (const auto* doubles = std::get_if<std::vector<double>>(&value)) {
    AppendNumbers(*doubles, out);
  } else if (const auto* floats = std::get_if<std::vector<float>>(&value)) {
    AppendNumbers(*floats, out);
  } else {
    out->append("null");
  }
}

// Widens each element to double or int64 and writes the result as an ordinary list.
template <typename T>
void AppendNumbers(const std::vector<T>& numbers, std::string* out) {
  flutter::EncodableList list;
  for (T number : numbers) {
    if constexpr (std::is_floating_point_v<T>) {
      list.emplace_back(static_cast<double>(number));
    } else {
      list.emplace_back(static_cast<int64_t>(number));
    }
  }
  AppendJson(flutter::EncodableValue(std::move(list)), out);
}

}  // namespace

// A record is written as its code byte followed by its fields written as a standard list. Every
// other value goes to the standard codec.
void RecordTableSerializer::WriteValue(
    const flutter::EncodableValue& value,
    flutter::ByteStreamWriter* stream) const {
  if (const Record* record = AsRecord(value)) {
    stream->WriteByte(record->code);
    WriteValue(flutter::EncodableValue(record->fields), stream);
    return;
  }
  StandardCodecSerializer::WriteValue(value, stream);
}

// Linear search over the table. Position i gives 128 + i, so the third name gives 130. A name that
// is not found gives 0.
uint8_t RecordTableSerializer::CodeOf(const std::string& name) const {
  for (size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == name) return static_cast<uint8_t>(kFirstCode + i);
  }
  return 0;
}

flutter::EncodableValue RecordTableSerializer::ReadValueOfType(
    uint8_t type, flutter::ByteStreamReader* stream) const {
  // type < kFirstCode is tested first, so the wrapped index of a small type is never used.
  size_t index = static_cast<size_t>(type) - kFirstCode;
  if (type < kFirstCode || index >= names_.size()) {
    return StandardCodecSerializer::ReadValueOfType(type, stream);
  }
  flutter::EncodableValue fields = ReadValue(stream);
  auto* list = std::get_if<flutter::EncodableList>(&fields);
  // If the fields are not a list, or the stream has already failed, the stream is marked
  // unreadable, and Decode turns that into nothing.
  if (list == nullptr || stream->unreadable()) {
    stream->MarkUnreadable();
    return flutter::EncodableValue();
  }
  return flutter::EncodableValue(flutter::CustomEncodableValue(
      Record{type, names_[index], std::move(*list)}));
}

// The core prefixes are checked before the auth prefixes. Channels under
// "plugins.flutter.io/firebase_auth/" also use the auth table, and every other channel uses the
// plain one.
const RecordTableSerializer& SerializerForChannel(const std::string& channel) {
  for (const char* prefix : kCoreRecordChannels) {
    if (StartsWith(channel, prefix)) return CoreSerializer();
  }
  for (const char* prefix : kAuthRecordChannels) {
    if (StartsWith(channel, prefix)) return AuthSerializer();
  }
  if (StartsWith(channel, "plugins.flutter.io/firebase_auth/")) {
    return AuthSerializer();
  }
  return PlainSerializer();
}

flutter::EncodableValue MakeRecord(const RecordTableSerializer& serializer,
                                   const std::string& name,
                                   flutter::EncodableList fields) {
  return flutter::EncodableValue(flutter::CustomEncodableValue(
      Record{serializer.CodeOf(name), name, std::move(fields)}));
}

// Null unless the value holds a CustomEncodableValue whose type is exactly Record.
const Record* AsRecord(const flutter::EncodableValue& value) {
  const auto* custom = std::get_if<flutter::CustomEncodableValue>(&value);
  if (custom == nullptr || custom->type() != typeid(Record)) return nullptr;
  return std::any_cast<Record>(&static_cast<const std::any&>(*custom));
}

std::vector<uint8_t> Encode(const flutter::EncodableValue& value,
                            const RecordTableSerializer& serializer) {
  std::vector<uint8_t> bytes;
  flutter::ByteBufferStreamWriter stream(&bytes);
  serializer.WriteValue(value, &stream);
  return bytes;
}

// Empty input, a read failure or leftover bytes each give nothing, so a message must hold exactly
// one value.
std::optional<flutter::EncodableValue> Decode(
    const uint8_t* data, size_t size, const RecordTableSerializer& serializer) {
  if (size == 0) return std::nullopt;
  flutter::ByteBufferStreamReader stream(data, size);
  flutter::EncodableValue value = serializer.ReadValue(&stream);
  if (stream.unreadable() || stream.BytesRemaining() != 0) return std::nullopt;
  return value;
}

// A JSON syntax error sets *error to "bad JSON: " followed by the parser's message. Conversion
// errors come from FromFlex.
std::optional<flutter::EncodableValue> FromJson(
    const std::string& text, const RecordTableSerializer& serializer,
    std::string* error) {
  flatbuffers::Parser parser;
  flexbuffers::Builder builder;
  if (!parser.ParseFlexBuffer(text.c_str(), nullptr, &builder)) {
    *error = "bad JSON: " + parser.error_;
    return std::nullopt;
  }
  return FromFlex(flexbuffers::GetRoot(builder.GetBuffer()), serializer, error);
}

// Never fails: any unhandled alternative is written as null.
std::string ToJson(const flutter::EncodableValue& value) {
  std::string out;
  AppendJson(value, &out);
  return out;
}

}  // namespace pigeon_values
