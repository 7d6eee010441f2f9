#ifndef PLATFORM_FLUTTER_EVENT_CHANNEL_H_
#define PLATFORM_FLUTTER_EVENT_CHANNEL_H_

#include <iostream>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/flutter/binary_messenger.h"
#include "platform/flutter/event_sink.h"
#include "platform/flutter/event_stream_handler.h"
#include "platform/flutter/method_codec.h"

namespace flutter {

class EncodableValue;

// A named stream of events to the interface code. The interface code sends
// the method calls "listen" and "cancel"; the channel answers them through
// its StreamHandler and keeps them in order:
// - "listen" while already listening cancels the running stream first (a
//   failed cancel is reported on standard error and the listen goes on),
//   then calls OnListen with a fresh sink;
// - "cancel" while not listening is answered with the error "error" / "No
//   active stream to cancel" without reaching the handler;
// - any other method gets the empty reply ("not implemented").
// Handler errors are answered as error envelopes, successes with null.
//
// The handler is owned by the messenger's binding from SetStreamHandler on;
// the channel object may be dropped. Replacing the binding destroys the
// handler (outside the messenger's lock).
//
// Thread-safety: SetStreamHandler on the platform thread; the sinks may be
// used from any thread while the messenger lives.
template <typename T = EncodableValue>
class EventChannel {
 public:
  EventChannel(BinaryMessenger* messenger, const std::string& name,
               const MethodCodec<T>* codec)
      : messenger_(messenger), name_(name), codec_(codec) {}

  // Binds `handler`; null unbinds the channel.
  void SetStreamHandler(std::unique_ptr<StreamHandler<T>>&& handler) {
    if (!handler) {
      messenger_->SetMessageHandler(name_, nullptr);
      return;
    }
    // Shared by the copies of the bound function; the last one destroys
    // the handler.
    auto state = std::make_shared<State>();
    state->handler = std::move(handler);
    BinaryMessenger* messenger = messenger_;
    const MethodCodec<T>* codec = codec_;
    std::string name = name_;
    messenger_->SetMessageHandler(
        name_,
        [state, messenger, codec, name](
            const uint8_t* message, size_t message_size, BinaryReply reply) {
          std::unique_ptr<MethodCall<T>> call =
              codec->DecodeMethodCall(message, message_size);
          std::unique_ptr<std::vector<uint8_t>> answer;
          if (!call) {
            std::cerr << "Unable to decode message on channel " << name
                      << std::endl;
          } else if (call->method_name() == "listen") {
            answer = Listen(*state, *call, messenger, codec, name);
          } else if (call->method_name() == "cancel") {
            answer = Cancel(*state, *call, codec);
          }
          if (!reply) return;
          if (answer) {
            reply(answer->data(), answer->size());
          } else {
            reply(nullptr, 0);
          }
        });
  }

 private:
  struct State {
    std::unique_ptr<StreamHandler<T>> handler;
    bool listening = false;
  };

  // Sends what the handler gives it as envelopes on the channel.
  class Sink : public EventSink<T> {
   public:
    Sink(BinaryMessenger* messenger, const MethodCodec<T>* codec,
         const std::string& name)
        : messenger_(messenger), codec_(codec), name_(name) {}

   protected:
    void SuccessInternal(const T* event) override {
      Send(codec_->EncodeSuccessEnvelope(event));
    }
    void ErrorInternal(const std::string& error_code,
                       const std::string& error_message,
                       const T* error_details) override {
      Send(codec_->EncodeErrorEnvelope(error_code, error_message,
                                       error_details));
    }
    void EndOfStreamInternal() override { messenger_->Send(name_, nullptr, 0); }

   private:
    void Send(std::unique_ptr<std::vector<uint8_t>> bytes) {
      messenger_->Send(name_, bytes->data(), bytes->size());
    }

    BinaryMessenger* messenger_;
    const MethodCodec<T>* codec_;
    std::string name_;
  };

  static std::unique_ptr<std::vector<uint8_t>> Listen(
      State& state, const MethodCall<T>& call, BinaryMessenger* messenger,
      const MethodCodec<T>* codec, const std::string& name) {
    if (state.listening) {
      std::unique_ptr<StreamHandlerError<T>> error =
          state.handler->OnCancel(nullptr);
      if (error) {
        std::cerr << "Failed to cancel existing stream: " << error->error_code
                  << ", " << error->error_message << ", ";
        PrintDetails(error->error_details.get());
        std::cerr << std::endl;
      }
    }
    std::unique_ptr<StreamHandlerError<T>> error = state.handler->OnListen(
        call.arguments(), std::make_unique<Sink>(messenger, codec, name));
    state.listening = !error;
    if (error) {
      return codec->EncodeErrorEnvelope(error->error_code, error->error_message,
                                        error->error_details.get());
    }
    return codec->EncodeSuccessEnvelope();
  }

  static std::unique_ptr<std::vector<uint8_t>> Cancel(
      State& state, const MethodCall<T>& call, const MethodCodec<T>* codec) {
    if (!state.listening) {
      return codec->EncodeErrorEnvelope("error", "No active stream to cancel");
    }
    state.listening = false;
    std::unique_ptr<StreamHandlerError<T>> error =
        state.handler->OnCancel(call.arguments());
    if (error) {
      return codec->EncodeErrorEnvelope(error->error_code, error->error_message,
                                        error->error_details.get());
    }
    return codec->EncodeSuccessEnvelope();
  }

  static void PrintDetails(const T* details) {
    if (details == nullptr) {
      std::cerr << "null";
    } else if constexpr (requires { std::cerr << *details; }) {
      std::cerr << *details;
    }
  }

  BinaryMessenger* messenger_;
  std::string name_;
  const MethodCodec<T>* codec_;
};

}  // namespace flutter

#endif  // PLATFORM_FLUTTER_EVENT_CHANNEL_H_
