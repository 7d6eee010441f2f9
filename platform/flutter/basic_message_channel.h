#ifndef PLATFORM_FLUTTER_BASIC_MESSAGE_CHANNEL_H_
#define PLATFORM_FLUTTER_BASIC_MESSAGE_CHANNEL_H_

#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <utility>

#include "platform/flutter/binary_messenger.h"
#include "platform/flutter/message_codec.h"

namespace flutter {

class EncodableValue;

// Answers a message with a value; encoded with the channel's codec.
template <typename T>
using MessageReply = std::function<void(const T& reply)>;

// Handles a decoded message; answers through `reply` (at once or later,
// from any thread).
template <typename T>
using MessageHandler =
    std::function<void(const T& message, const MessageReply<T>& reply)>;

// A named channel of values of type T on a messenger, coded by a message
// codec. The channel object only sets things up: the handler it binds
// lives in the messenger, so the channel may be dropped after binding.
//
// A message the codec cannot read is reported on standard error ("Unable to
// decode message on channel " and the name) and answered with an empty
// reply; the handler is not called.
//
// Thread-safety: Send from any thread; SetMessageHandler on the platform
// thread. The messenger and the codec must outlive the binding.
template <typename T = EncodableValue>
class BasicMessageChannel {
 public:
  BasicMessageChannel(BinaryMessenger* messenger, const std::string& name,
                      const MessageCodec<T>* codec)
      : messenger_(messenger), name_(name), codec_(codec) {}

  void Send(const T& message) const {
    std::unique_ptr<std::vector<uint8_t>> bytes =
        codec_->EncodeMessage(message);
    messenger_->Send(name_, bytes->data(), bytes->size());
  }

  void Send(const T& message, BinaryReply reply) const {
    std::unique_ptr<std::vector<uint8_t>> bytes =
        codec_->EncodeMessage(message);
    messenger_->Send(name_, bytes->data(), bytes->size(), std::move(reply));
  }

  // Binds `handler` to the channel's name; a null handler unbinds it.
  void SetMessageHandler(const MessageHandler<T>& handler) const {
    if (!handler) {
      messenger_->SetMessageHandler(name_, nullptr);
      return;
    }
    const MessageCodec<T>* codec = codec_;
    std::string name = name_;
    messenger_->SetMessageHandler(
        name_, [handler, codec, name](const uint8_t* message,
                                      size_t message_size, BinaryReply reply) {
          std::unique_ptr<T> value =
              codec->DecodeMessage(message, message_size);
          if (!value) {
            std::cerr << "Unable to decode message on channel " << name
                      << std::endl;
            if (reply) reply(nullptr, 0);
            return;
          }
          handler(*value, [reply, codec](const T& answer) {
            if (!reply) return;
            std::unique_ptr<std::vector<uint8_t>> bytes =
                codec->EncodeMessage(answer);
            reply(bytes->data(), bytes->size());
          });
        });
  }

 private:
  BinaryMessenger* messenger_;
  std::string name_;
  const MessageCodec<T>* codec_;
};

}  // namespace flutter

#endif  // PLATFORM_FLUTTER_BASIC_MESSAGE_CHANNEL_H_
