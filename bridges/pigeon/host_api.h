#ifndef BRIDGES_PIGEON_HOST_API_H_
#define BRIDGES_PIGEON_HOST_API_H_

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "bridges/pigeon/flutter_error.h"
#include "bridges/pigeon/wire.h"
#include "platform/flutter/basic_message_channel.h"
#include "platform/flutter/binary_messenger.h"
#include "platform/flutter/encodable_value.h"
#include "platform/flutter/message_codec.h"

namespace pigeon {

// How a host interface meets the interface code: every method has a basic
// message channel of its own; a request is a list of the arguments, and
// every answer is a list too:
//   success with a value      [value]
//   success without a value   [null]   (never [])
//   a FlutterError            [code, message, details]
//   a failure with only text  [text, "Error", null]   (text first)

using Reply = flutter::MessageReply<flutter::EncodableValue>;

// [text, "Error", null].
flutter::EncodableValue ErrorReply(std::string_view text);
// [code, message, details].
flutter::EncodableValue ErrorReply(const FlutterError& error);
// [value].
flutter::EncodableValue SuccessReply(flutter::EncodableValue value);

// The result callback of an operation that answers a T.
template <typename T, typename Error>
std::function<void(ErrorOr<T, Error> reply)> ValueResult(Reply reply) {
  return [reply = std::move(reply)](ErrorOr<T, Error> result) {
    if (result.has_error()) {
      reply(ErrorReply(result.error()));
    } else {
      reply(SuccessReply(ToWire(result.value())));
    }
  };
}

// The result callback of an operation that answers no value: an empty
// optional is success.
template <typename Error>
std::function<void(std::optional<Error> reply)> VoidResult(Reply reply) {
  return [reply = std::move(reply)](std::optional<Error> error) {
    reply(error ? ErrorReply(*error) : SuccessReply(flutter::EncodableValue()));
  };
}

// Runs `handle`; an exception it lets out is answered on `reply` with
// ErrorReply(its text), so that none reaches the messenger.
template <typename Handle>
void RunGuarded(const Reply& reply, Handle&& handle) {
  try {
    handle();
  } catch (const std::exception& exception) {
    reply(ErrorReply(exception.what()));
  } catch (...) {
    reply(ErrorReply("Unknown failure while handling the request."));
  }
}

// "dev.flutter.pigeon.", then the package word and a dot when there is one,
// the interface, a dot and the method, then a dot and the suffix when
// there is one.
std::string ChannelName(std::string_view package,
                        std::string_view interface_name,
                        std::string_view method, std::string_view suffix = {});

// Binds (or unbinds) the methods of one host interface on a messenger; what
// an interface's InstallHandlers is made of. Each Bind makes the method's
// channel and binds to it a handler holding a non-owning pointer to the
// implementation, or, when the implementation is null, removes whatever is
// bound to that channel: that is how an implementation takes itself off
// the messenger before it goes away.
//
// A handler runs inside a guard: an exception that escapes it is answered
// with ErrorReply(its text), and never reaches the messenger.
//
// Thread-safety: platform thread, like the messenger's handler binding.
template <typename Api>
class HostApiBinder {
 public:
  // Handles one decoded request; answers through `reply`, now or later.
  using Handler = void (*)(Api& api, const flutter::EncodableValue& message,
                           const Reply& reply);
  // A method of the interface and the handler of its channel.
  struct Method {
    const char* name;
    Handler handler;
  };

  HostApiBinder(flutter::BinaryMessenger* messenger,
                const flutter::MessageCodec<flutter::EncodableValue>* codec,
                std::string_view package, std::string_view interface_name,
                std::string_view suffix, Api* api)
      : messenger_(messenger),
        codec_(codec),
        package_(package),
        interface_name_(interface_name),
        suffix_(suffix),
        api_(api) {}

  void Bind(std::string_view method, Handler handler) const {
    flutter::BasicMessageChannel<> channel(
        messenger_, ChannelName(package_, interface_name_, method, suffix_),
        codec_);
    if (api_ == nullptr) {
      channel.SetMessageHandler(nullptr);
      return;
    }
    Api* api = api_;
    channel.SetMessageHandler(
        [api, handler](const flutter::EncodableValue& message,
                       const Reply& reply) {
          RunGuarded(reply, [&] { handler(*api, message, reply); });
        });
  }

 private:
  flutter::BinaryMessenger* const messenger_;
  const flutter::MessageCodec<flutter::EncodableValue>* const codec_;
  const std::string package_;
  const std::string interface_name_;
  const std::string suffix_;
  Api* const api_;
};

}  // namespace pigeon

#endif  // BRIDGES_PIGEON_HOST_API_H_
