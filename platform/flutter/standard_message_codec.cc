/*
 * Binds one StandardCodecSerializer to the message codec interface. GetInstance replaces a null
 * serializer with the plain one and fetches a codec cached per serializer for the process.
 * Decoding runs the serializer over a buffer reader and turns an unreadable stream into no value.
 * Encoding writes one value into a fresh vector.
 */
#include "platform/flutter/standard_message_codec.h"

#include "platform/flutter/byte_buffer_streams.h"
#include "platform/flutter/codec_instances.h"

namespace flutter {

const StandardMessageCodec& StandardMessageCodec::GetInstance(
    const StandardCodecSerializer* serializer) {
  if (serializer == nullptr) {
    serializer = &StandardCodecSerializer::GetInstance();
  }
  return internal::CodecInstances<StandardMessageCodec>::Get(
      serializer,
      [serializer] { return new StandardMessageCodec(serializer); });
}

StandardMessageCodec::StandardMessageCodec(
    const StandardCodecSerializer* serializer)
    : serializer_(serializer) {}

StandardMessageCodec::~StandardMessageCodec() = default;

std::unique_ptr<EncodableValue> StandardMessageCodec::DecodeMessageInternal(
    const uint8_t* binary_message, size_t message_size) const {
  // An empty or null message is the null value, not a failure, and the serializer never sees it.
  if (binary_message == nullptr || message_size == 0) {
    return std::make_unique<EncodableValue>();
  }
  ByteBufferStreamReader stream(binary_message, message_size);
  EncodableValue value = serializer_->ReadValue(&stream);
  if (stream.unreadable()) return nullptr;
  return std::make_unique<EncodableValue>(std::move(value));
}

std::unique_ptr<std::vector<uint8_t>>
StandardMessageCodec::EncodeMessageInternal(
    const EncodableValue& message) const {
  auto bytes = std::make_unique<std::vector<uint8_t>>();
  ByteBufferStreamWriter stream(bytes.get());
  serializer_->WriteValue(message, &stream);
  return bytes;
}

}  // namespace flutter
