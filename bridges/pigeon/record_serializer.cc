/*
 * Writes each record as its code byte and then its field list, and reads it back the same way. Any
 * other value or code goes to the standard serializer. A record whose code is not followed by a
 * list, or whose list its decoder rejects, marks the stream unreadable.
 */
#include "bridges/pigeon/record_serializer.h"

#include <utility>

namespace pigeon {

RecordSerializer::RecordSerializer(std::vector<RecordCodec> records)
    : records_(std::move(records)) {}

RecordSerializer::~RecordSerializer() = default;

void RecordSerializer::WriteValue(const flutter::EncodableValue& value,
                                  flutter::ByteStreamWriter* stream) const {
  if (const auto* custom = std::get_if<flutter::CustomEncodableValue>(&value)) {
    for (size_t i = 0; i < records_.size(); ++i) {
      // Records match only by exact type_info, so a custom value of any other class finds no codec
      // here.
      if (custom->type() != *records_[i].type) continue;
      stream->WriteByte(static_cast<uint8_t>(kFirstRecordCode + i));
      // Through this serializer, so that nested records get their codes.
      WriteValue(flutter::EncodableValue(
                     records_[i].encode(static_cast<const std::any&>(*custom))),
                 stream);
      return;
    }
  }
  StandardCodecSerializer::WriteValue(value, stream);
}

flutter::EncodableValue RecordSerializer::ReadValueOfType(
    uint8_t type, flutter::ByteStreamReader* stream) const {
  // With two records, code 129 gives index 1. A code below 128 is caught by the first test before
  // the index is used.
  const size_t index = static_cast<size_t>(type - kFirstRecordCode);
  if (type < kFirstRecordCode || index >= records_.size()) {
    return StandardCodecSerializer::ReadValueOfType(type, stream);
  }
  const RecordCodec& record = records_[index];
  // ReadValue comes back through ReadValueOfType, so nested records are decoded first, and a
  // failure inside them shows up through unreadable().
  flutter::EncodableValue fields = ReadValue(stream);
  const auto* list = std::get_if<flutter::EncodableList>(&fields);
  if (list != nullptr && !stream->unreadable()) {
    if (auto custom = record.decode(*list)) return std::move(*custom);
  }
  stream->MarkUnreadable();
  return flutter::EncodableValue();
}

}  // namespace pigeon
