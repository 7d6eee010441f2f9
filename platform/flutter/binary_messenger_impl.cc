#include "platform/flutter/binary_messenger_impl.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <utility>

namespace flutter {

namespace {

// Answers one message through the engine. Shared by every copy of the
// BinaryReply made for the message: each call is passed to the engine,
// which ignores (and reports) all but the first; if no copy ever answers,
// the last one to go sends the empty reply, so the sender is never left
// waiting.
class ResponseSender {
 public:
  ResponseSender(FlutterDesktopMessengerRef messenger,
                 const FlutterDesktopMessageResponseHandle* handle)
      : messenger_(FlutterDesktopMessengerAddRef(messenger)), handle_(handle) {}

  ~ResponseSender() {
    if (!answered_.exchange(true)) Send(nullptr, 0);
    FlutterDesktopMessengerRelease(messenger_);
  }

  void Answer(const uint8_t* data, size_t size) {
    answered_.store(true);
    Send(data, size);
  }

 private:
  void Send(const uint8_t* data, size_t size) {
    FlutterDesktopMessengerSendResponse(messenger_, handle_, data, size);
  }

  FlutterDesktopMessengerRef messenger_;
  const FlutterDesktopMessageResponseHandle* handle_;
  std::atomic<bool> answered_{false};
};

void ForwardMessage(FlutterDesktopMessengerRef messenger,
                    const FlutterDesktopMessage* message, void* user_data) {
  auto* handler = static_cast<BinaryMessageHandler*>(user_data);
  auto sender =
      std::make_shared<ResponseSender>(messenger, message->response_handle);
  (*handler)(message->message, message->message_size,
             [sender](const uint8_t* reply, size_t reply_size) {
               sender->Answer(reply, reply_size);
             });
}

void DeleteHandler(void* user_data) {
  delete static_cast<BinaryMessageHandler*>(user_data);
}

// The engine takes channel names as C text: one holding a NUL byte would
// be cut there and bind, or reach, the channel named by the bytes before
// it. Such a name is refused, with a line on standard error.
bool RefuseCutName(const std::string& channel, const char* what) {
  if (channel.find('\0') == std::string::npos) return false;
  std::string shown;
  for (char c : channel) {
    if (c == '\0') {
      shown += "\\0";
    } else {
      shown += c;
    }
  }
  std::fprintf(stderr, "Channel name holds a NUL byte; %s: %s\n", what,
               shown.c_str());
  return true;
}

void ForwardReply(const uint8_t* data, size_t data_size, void* user_data) {
  std::unique_ptr<BinaryReply> reply(static_cast<BinaryReply*>(user_data));
  if (*reply) (*reply)(data, data_size);
}

}  // namespace

BinaryMessengerImpl::BinaryMessengerImpl(
    FlutterDesktopMessengerRef core_messenger)
    : messenger_(FlutterDesktopMessengerAddRef(core_messenger)) {}

BinaryMessengerImpl::~BinaryMessengerImpl() {
  FlutterDesktopMessengerRelease(messenger_);
}

void BinaryMessengerImpl::Send(const std::string& channel,
                               const uint8_t* message, size_t message_size,
                               BinaryReply reply) const {
  // Not sent: no answer will come.
  if (RefuseCutName(channel, "not sent")) return;
  if (!reply) {
    FlutterDesktopMessengerSend(messenger_, channel.c_str(), message,
                                message_size);
    return;
  }
  auto* owned = new BinaryReply(std::move(reply));
  if (!FlutterDesktopMessengerSendWithReply(messenger_, channel.c_str(),
                                            message, message_size,
                                            &ForwardReply, owned)) {
    delete owned;  // not sent: no answer will come
  }
}

void BinaryMessengerImpl::SetMessageHandler(const std::string& channel,
                                            BinaryMessageHandler handler) {
  // Bound nowhere, so the handler can never be called: it goes at once.
  if (RefuseCutName(channel, "nothing bound")) return;
  if (!handler) {
    FlutterDesktopMessengerSetCallback(messenger_, channel.c_str(), nullptr,
                                       nullptr, nullptr);
    return;
  }
  FlutterDesktopMessengerSetCallback(
      messenger_, channel.c_str(), &ForwardMessage,
      new BinaryMessageHandler(std::move(handler)), &DeleteHandler);
}

}  // namespace flutter
