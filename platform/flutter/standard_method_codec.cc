/*
 * Frames method calls and reply envelopes for the standard method codec, handing each value to the
 * shared serializer. Every encode writes through one stream into a fresh vector, so double
 * alignment counts from the start of the whole call or envelope. Decoders read with a single
 * ByteBufferStreamReader. They treat a stream marked unreadable, or a value of the wrong type
 * where a string belongs, as failure: null for a call, false for an envelope.
 */
#include "platform/flutter/standard_method_codec.h"

#include <utility>

#include "platform/flutter/byte_buffer_streams.h"
#include "platform/flutter/codec_instances.h"

namespace flutter {

namespace {

// These are the first byte of every reply envelope; any other value fails to decode.
constexpr uint8_t kSuccessEnvelope = 0;
constexpr uint8_t kErrorEnvelope = 1;

}  // namespace

const StandardMethodCodec& StandardMethodCodec::GetInstance(
    const StandardCodecSerializer* serializer) {
  if (serializer == nullptr) {
    serializer = &StandardCodecSerializer::GetInstance();
  }
  return internal::CodecInstances<StandardMethodCodec>::Get(
      serializer, [serializer] { return new StandardMethodCodec(serializer); });
}

StandardMethodCodec::StandardMethodCodec(
    const StandardCodecSerializer* serializer)
    : serializer_(serializer) {}

StandardMethodCodec::~StandardMethodCodec() = default;

std::unique_ptr<MethodCall<EncodableValue>>
StandardMethodCodec::DecodeMethodCallInternal(const uint8_t* message,
                                              size_t message_size) const {
  ByteBufferStreamReader stream(message, message_size);
  // An empty message is no call, unlike an empty reply, which means not implemented.
  if (stream.BytesRemaining() == 0) return nullptr;
  EncodableValue name = serializer_->ReadValue(&stream);
  const auto* method_name = std::get_if<std::string>(&name);
  // Any name that is not a string value, such as an int32, rejects the call.
  if (method_name == nullptr) return nullptr;
  auto arguments = std::make_unique<EncodableValue>();
  // A call without arguments may end right after its name.
  if (stream.BytesRemaining() > 0) *arguments = serializer_->ReadValue(&stream);
  if (stream.unreadable()) return nullptr;
  return std::make_unique<MethodCall<EncodableValue>>(*method_name,
                                                      std::move(arguments));
}

std::unique_ptr<std::vector<uint8_t>>
StandardMethodCodec::EncodeMethodCallInternal(
    const MethodCall<EncodableValue>& method_call) const {
  auto bytes = std::make_unique<std::vector<uint8_t>>();
  ByteBufferStreamWriter stream(bytes.get());
  serializer_->WriteValue(EncodableValue(method_call.method_name()), &stream);
  const EncodableValue* arguments = method_call.arguments();
  // Absent arguments are written as null, and they read back as null arguments.
  serializer_->WriteValue(arguments ? *arguments : EncodableValue(), &stream);
  return bytes;
}

std::unique_ptr<std::vector<uint8_t>>
StandardMethodCodec::EncodeSuccessEnvelopeInternal(
    const EncodableValue* result) const {
  auto bytes = std::make_unique<std::vector<uint8_t>>();
  ByteBufferStreamWriter stream(bytes.get());
  stream.WriteByte(kSuccessEnvelope);
  serializer_->WriteValue(result ? *result : EncodableValue(), &stream);
  return bytes;
}

std::unique_ptr<std::vector<uint8_t>>
StandardMethodCodec::EncodeErrorEnvelopeInternal(
    const std::string& error_code, const std::string& error_message,
    const EncodableValue* error_details) const {
  auto bytes = std::make_unique<std::vector<uint8_t>>();
  ByteBufferStreamWriter stream(bytes.get());
  stream.WriteByte(kErrorEnvelope);
  serializer_->WriteValue(EncodableValue(error_code), &stream);
  // An empty message is written as null, and the decoder below turns null back into an empty
  // string.
  serializer_->WriteValue(
      error_message.empty() ? EncodableValue() : EncodableValue(error_message),
      &stream);
  serializer_->WriteValue(error_details ? *error_details : EncodableValue(),
                          &stream);
  return bytes;
}

bool StandardMethodCodec::DecodeAndProcessResponseEnvelopeInternal(
    const uint8_t* response, size_t response_size,
    MethodResult<EncodableValue>* result) const {
  ByteBufferStreamReader stream(response, response_size);
  // An empty reply reports NotImplemented and still counts as handled.
  if (stream.BytesRemaining() == 0) {
    result->NotImplemented();
    return true;
  }
  uint8_t flag = stream.ReadByte();
  if (flag == kSuccessEnvelope) {
    EncodableValue value = serializer_->ReadValue(&stream);
    if (stream.unreadable()) return false;
    // A success carrying an explicit null arrives as a success without a value.
    if (value.IsNull()) {
      result->Success();
    } else {
      result->Success(value);
    }
    return true;
  }
  if (flag != kErrorEnvelope) return false;
  EncodableValue code = serializer_->ReadValue(&stream);
  EncodableValue message = serializer_->ReadValue(&stream);
  // All three values are read before any check, so the single unreadable test below covers them
  // all.
  EncodableValue details = serializer_->ReadValue(&stream);
  const auto* code_text = std::get_if<std::string>(&code);
  const auto* message_text = std::get_if<std::string>(&message);
  // The code must be a string, and the message may be a string or null; anything else fails.
  if (stream.unreadable() || code_text == nullptr ||
      (message_text == nullptr && !message.IsNull())) {
    return false;
  }
  std::string message_or_empty = message_text ? *message_text : std::string();
  if (details.IsNull()) {
    result->Error(*code_text, message_or_empty);
  } else {
    result->Error(*code_text, message_or_empty, details);
  }
  return true;
}

}  // namespace flutter
