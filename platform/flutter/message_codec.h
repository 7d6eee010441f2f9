#ifndef PLATFORM_FLUTTER_MESSAGE_CODEC_H_
#define PLATFORM_FLUTTER_MESSAGE_CODEC_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace flutter {

// Turns messages of type T into bytes and back.
//
// Decoding answers no value (a null pointer) when the bytes are not a
// message of the codec's format; channels then answer with an empty reply.
// No exception leaves a codec.
//
// Thread-safety: codecs are immutable; any thread may use one.
template <typename T>
class MessageCodec {
 public:
  MessageCodec() = default;
  virtual ~MessageCodec() = default;

  MessageCodec(const MessageCodec&) = delete;
  MessageCodec& operator=(const MessageCodec&) = delete;

  std::unique_ptr<T> DecodeMessage(const uint8_t* binary_message,
                                   size_t message_size) const {
    return DecodeMessageInternal(binary_message, message_size);
  }
  std::unique_ptr<T> DecodeMessage(
      const std::vector<uint8_t>& binary_message) const {
    return DecodeMessageInternal(binary_message.data(), binary_message.size());
  }
  std::unique_ptr<std::vector<uint8_t>> EncodeMessage(const T& message) const {
    return EncodeMessageInternal(message);
  }

 protected:
  virtual std::unique_ptr<T> DecodeMessageInternal(
      const uint8_t* binary_message, size_t message_size) const = 0;
  virtual std::unique_ptr<std::vector<uint8_t>> EncodeMessageInternal(
      const T& message) const = 0;
};

}  // namespace flutter

#endif  // PLATFORM_FLUTTER_MESSAGE_CODEC_H_
