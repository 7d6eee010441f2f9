#ifndef BRIDGES_PIGEON_RECORD_SERIALIZER_H_
#define BRIDGES_PIGEON_RECORD_SERIALIZER_H_

#include <any>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/flutter/byte_streams.h"
#include "platform/flutter/encodable_value.h"
#include "platform/flutter/standard_codec_serializer.h"

namespace pigeon {

// The standard serializer extended by the records of one interface. The
// records have consecutive type codes from kFirstRecordCode, in the order
// given to the constructor. On the wire a record is its code byte followed
// by its field list, an ordinary list value; records nested as custom
// values are written the same way, inside the outer list.
//
// A record code that is not followed by a list, or whose list cannot make
// the record (a strict record's DecodeFromList answers nothing), makes the
// whole message unreadable. Any other code goes to the standard serializer.
//
// Thread-safety: immutable after construction; any thread may use it.
class RecordSerializer : public flutter::StandardCodecSerializer {
 public:
  static constexpr uint8_t kFirstRecordCode = 128;

  // How one record class is carried.
  struct RecordCodec {
    const std::type_info* type;
    // The record as a custom value; nothing when the list cannot be one.
    std::optional<flutter::CustomEncodableValue> (*decode)(
        const flutter::EncodableList& fields);
    flutter::EncodableList (*encode)(const std::any& record);
  };

  // The codec of a record class with
  //   static Record DecodeFromList(const EncodableList&);  (lenient) or
  //   static std::optional<Record> DecodeFromList(...);    (strict), and
  //   EncodableList EncodeToList() const.
  template <typename Record>
  static RecordCodec For() {
    return RecordCodec{
        &typeid(Record),
        [](const flutter::EncodableList& fields)
            -> std::optional<flutter::CustomEncodableValue> {
          auto record = Record::DecodeFromList(fields);
          if constexpr (std::is_same_v<decltype(record),
                                       std::optional<Record>>) {
            if (!record) return std::nullopt;
            return flutter::CustomEncodableValue(*record);
          } else {
            return flutter::CustomEncodableValue(record);
          }
        },
        [](const std::any& record) {
          return std::any_cast<const Record&>(record).EncodeToList();
        }};
  }

  // Records that are none of this interface's go to the standard
  // serializer, which reports them.
  void WriteValue(const flutter::EncodableValue& value,
                  flutter::ByteStreamWriter* stream) const override;

 protected:
  // `records` in code order: the first is kFirstRecordCode.
  explicit RecordSerializer(std::vector<RecordCodec> records);
  ~RecordSerializer() override;

  flutter::EncodableValue ReadValueOfType(
      uint8_t type, flutter::ByteStreamReader* stream) const override;

 private:
  const std::vector<RecordCodec> records_;
};

}  // namespace pigeon

#endif  // BRIDGES_PIGEON_RECORD_SERIALIZER_H_
