// Arbitrary bytes decoded as a standard message (plain, and with a record
// extension like the plugins'), as a standard method call and as a method
// response envelope. Nothing may crash or read out of bounds, and whatever
// decodes must encode back to bytes that decode again (to the same value).
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <vector>

#include "platform/flutter/byte_streams.h"
#include "platform/flutter/encodable_value.h"
#include "platform/flutter/method_result_functions.h"
#include "platform/flutter/standard_codec_serializer.h"
#include "platform/flutter/standard_message_codec.h"
#include "platform/flutter/standard_method_codec.h"

namespace {

using flutter::ByteStreamReader;
using flutter::ByteStreamWriter;
using flutter::CustomEncodableValue;
using flutter::EncodableList;
using flutter::EncodableValue;

// Codes 128 and 129 carry a field list, as the plugins' records do; the
// record keeps the list.
struct Record {
  uint8_t code;
  EncodableList fields;
};

class RecordSerializer : public flutter::StandardCodecSerializer {
 public:
  void WriteValue(const EncodableValue& value,
                  ByteStreamWriter* stream) const override {
    if (const auto* custom = std::get_if<CustomEncodableValue>(&value)) {
      if (custom->type() == typeid(Record)) {
        const auto& record = std::any_cast<const Record&>(*custom);
        stream->WriteByte(record.code);
        WriteValue(EncodableValue(record.fields), stream);
        return;
      }
    }
    StandardCodecSerializer::WriteValue(value, stream);
  }

 protected:
  EncodableValue ReadValueOfType(uint8_t type,
                                 ByteStreamReader* stream) const override {
    if (type != 128 && type != 129) {
      return StandardCodecSerializer::ReadValueOfType(type, stream);
    }
    EncodableValue fields = ReadValue(stream);
    const auto* list = std::get_if<EncodableList>(&fields);
    if (list == nullptr) {
      stream->MarkUnreadable();
      return EncodableValue();
    }
    return CustomEncodableValue(Record{type, *list});
  }
};

// Custom values order by identity as map keys, so only the plain codec's
// bytes are compared after a second round.
void RoundTrip(const flutter::StandardMessageCodec& codec, const uint8_t* data,
               size_t size, bool compare) {
  std::unique_ptr<EncodableValue> value = codec.DecodeMessage(data, size);
  if (!value) return;
  std::unique_ptr<std::vector<uint8_t>> bytes = codec.EncodeMessage(*value);
  std::unique_ptr<EncodableValue> again = codec.DecodeMessage(*bytes);
  if (!again) __builtin_trap();
  if (compare && *codec.EncodeMessage(*again) != *bytes) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The codec reports every oddity on standard error; fuzzing would spend
  // its time printing.
  std::cerr.rdbuf(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const RecordSerializer* records = new RecordSerializer();
  RoundTrip(flutter::StandardMessageCodec::GetInstance(), data, size, true);
  RoundTrip(flutter::StandardMessageCodec::GetInstance(records), data, size,
            false);

  const auto& method_codec = flutter::StandardMethodCodec::GetInstance();
  method_codec.DecodeMethodCall(data, size);
  flutter::MethodResultFunctions<> ignore(nullptr, nullptr, nullptr);
  method_codec.DecodeAndProcessResponseEnvelope(data, size, &ignore);
  return 0;
}
