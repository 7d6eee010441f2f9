#ifndef INTERFACE_PIGEON_VALUES_H_
#define INTERFACE_PIGEON_VALUES_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/flutter/encodable_value.h"
#include "platform/flutter/standard_codec_serializer.h"

// The interface side of the channels' values: records of any type as
// plain (code, name, fields) triples, their serializers per channel, and
// JSON in and out for the command-line driver.
//
// Thread-safety: the serializers are immutable and shared; the functions
// are reentrant.
namespace pigeon_values {

// A record as the interface side sees it: its type code, its name in the
// channel's table, and its field list.
struct Record {
  uint8_t code = 0;
  std::string name;
  flutter::EncodableList fields;
};

// The standard serializer plus a table of record names from code 128 up.
class RecordTableSerializer : public flutter::StandardCodecSerializer {
 public:
  explicit RecordTableSerializer(std::vector<std::string> names)
      : names_(std::move(names)) {}

  void WriteValue(const flutter::EncodableValue& value,
                  flutter::ByteStreamWriter* stream) const override;

  // The code of `name`, or 0 when it is not in the table.
  uint8_t CodeOf(const std::string& name) const;

 protected:
  flutter::EncodableValue ReadValueOfType(
      uint8_t type, flutter::ByteStreamReader* stream) const override;

 private:
  std::vector<std::string> names_;
};

// The serializer of the records carried on `channel`: the core table on
// the core channels, the authentication table on the authentication
// channels and streams, none elsewhere.
const RecordTableSerializer& SerializerForChannel(const std::string& channel);

flutter::EncodableValue MakeRecord(const RecordTableSerializer& serializer,
                                   const std::string& name,
                                   flutter::EncodableList fields);
// The record in `value`, or null.
const Record* AsRecord(const flutter::EncodableValue& value);

std::vector<uint8_t> Encode(const flutter::EncodableValue& value,
                            const RecordTableSerializer& serializer);
// Nothing when the bytes are unreadable.
std::optional<flutter::EncodableValue> Decode(
    const uint8_t* data, size_t size, const RecordTableSerializer& serializer);

// JSON: objects are maps with string keys, except
// {"$record": "<name>", "fields": [...]}, a record of the channel's table;
// integers become 32-bit integers when they fit, else 64-bit.
std::optional<flutter::EncodableValue> FromJson(
    const std::string& text, const RecordTableSerializer& serializer,
    std::string* error);
std::string ToJson(const flutter::EncodableValue& value);

}  // namespace pigeon_values

#endif  // INTERFACE_PIGEON_VALUES_H_
