#ifndef PLATFORM_FLUTTER_STANDARD_METHOD_CODEC_H_
#define PLATFORM_FLUTTER_STANDARD_METHOD_CODEC_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/flutter/encodable_value.h"
#include "platform/flutter/method_codec.h"
#include "platform/flutter/standard_codec_serializer.h"

namespace flutter {

// The standard method codec, in the standard format:
// - a method call is the method name (a string value), then the arguments;
// - a success envelope is the byte 0, then the value (null if none);
// - an error envelope is the byte 1, then the code, the message (null when
//   empty) and the details (null if none).
//
// Thread-safety: immutable; any thread may use it.
class StandardMethodCodec : public MethodCodec<EncodableValue> {
 public:
  // One instance per serializer (the plain standard one when null), for the
  // life of the process. The serializer must live as long.
  static const StandardMethodCodec& GetInstance(
      const StandardCodecSerializer* serializer = nullptr);

  ~StandardMethodCodec() override;

 protected:
  std::unique_ptr<MethodCall<EncodableValue>> DecodeMethodCallInternal(
      const uint8_t* message, size_t message_size) const override;
  std::unique_ptr<std::vector<uint8_t>> EncodeMethodCallInternal(
      const MethodCall<EncodableValue>& method_call) const override;
  std::unique_ptr<std::vector<uint8_t>> EncodeSuccessEnvelopeInternal(
      const EncodableValue* result) const override;
  std::unique_ptr<std::vector<uint8_t>> EncodeErrorEnvelopeInternal(
      const std::string& error_code, const std::string& error_message,
      const EncodableValue* error_details) const override;
  bool DecodeAndProcessResponseEnvelopeInternal(
      const uint8_t* response, size_t response_size,
      MethodResult<EncodableValue>* result) const override;

 private:
  explicit StandardMethodCodec(const StandardCodecSerializer* serializer);

  const StandardCodecSerializer* serializer_;
};

}  // namespace flutter

#endif  // PLATFORM_FLUTTER_STANDARD_METHOD_CODEC_H_
