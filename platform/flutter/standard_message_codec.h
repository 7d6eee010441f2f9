#ifndef PLATFORM_FLUTTER_STANDARD_MESSAGE_CODEC_H_
#define PLATFORM_FLUTTER_STANDARD_MESSAGE_CODEC_H_

#include <memory>
#include <vector>

#include "platform/flutter/encodable_value.h"
#include "platform/flutter/message_codec.h"
#include "platform/flutter/standard_codec_serializer.h"

namespace flutter {

// The standard message codec: one value in the standard format. An empty
// message is null; a message the serializer marks unreadable decodes to no
// value.
//
// Thread-safety: immutable; any thread may use it.
class StandardMessageCodec : public MessageCodec<EncodableValue> {
 public:
  // The codec over `serializer` (the plain standard serializer when null),
  // one instance per serializer for the life of the process. The
  // serializer must live as long.
  static const StandardMessageCodec& GetInstance(
      const StandardCodecSerializer* serializer = nullptr);

  ~StandardMessageCodec() override;

 protected:
  std::unique_ptr<EncodableValue> DecodeMessageInternal(
      const uint8_t* binary_message, size_t message_size) const override;
  std::unique_ptr<std::vector<uint8_t>> EncodeMessageInternal(
      const EncodableValue& message) const override;

 private:
  explicit StandardMessageCodec(const StandardCodecSerializer* serializer);

  const StandardCodecSerializer* serializer_;
};

}  // namespace flutter

#endif  // PLATFORM_FLUTTER_STANDARD_MESSAGE_CODEC_H_
