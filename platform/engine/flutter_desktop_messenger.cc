// The C API of flutter_desktop_messenger.h over flutter_engine::Messenger.
#include "platform/engine/flutter_desktop_messenger.h"

#include "platform/engine/messenger.h"

using flutter_engine::Messenger;

// Returns the same handle it was given, so a caller can take a reference and keep the handle in
// one expression.
FlutterDesktopMessengerRef FlutterDesktopMessengerAddRef(
    FlutterDesktopMessengerRef messenger) {
  Messenger::FromRef(messenger)->AddRef();
  return messenger;
}

void FlutterDesktopMessengerRelease(FlutterDesktopMessengerRef messenger) {
  Messenger::FromRef(messenger)->Release();
}

bool FlutterDesktopMessengerIsAvailable(FlutterDesktopMessengerRef messenger) {
  // The answer is only a snapshot, since the engine may shut the messenger down from another
  // thread right after this returns.
  return Messenger::FromRef(messenger)->available();
}

bool FlutterDesktopMessengerSend(FlutterDesktopMessengerRef messenger,
                                 const char* channel, const uint8_t* message,
                                 size_t message_size) {
  // The plain send goes through the same Messenger::Send as the reply variant, with a null reply
  // and null user data, so no answer comes back for this message.
  return Messenger::FromRef(messenger)->Send(channel, message, message_size,
                                             nullptr, nullptr);
}

bool FlutterDesktopMessengerSendWithReply(FlutterDesktopMessengerRef messenger,
                                          const char* channel,
                                          const uint8_t* message,
                                          size_t message_size,
                                          FlutterDesktopBinaryReply reply,
                                          void* user_data) {
  // Passes reply and user_data on unchanged; whether the reply is ever called is decided inside
  // Messenger::Send.
  return Messenger::FromRef(messenger)->Send(channel, message, message_size,
                                             reply, user_data);
}

void FlutterDesktopMessengerSendResponse(
    FlutterDesktopMessengerRef messenger,
    const FlutterDesktopMessageResponseHandle* handle, const uint8_t* data,
    size_t data_length) {
  // Passes the handle on as given; matching it to its pending message and ignoring a second answer
  // happen in Messenger::SendResponse.
  Messenger::FromRef(messenger)->SendResponse(handle, data, data_length);
}

void FlutterDesktopMessengerSetCallback(FlutterDesktopMessengerRef messenger,
                                        const char* channel,
                                        FlutterDesktopMessageCallback callback,
                                        void* user_data,
                                        FlutterDesktopUserDataDestroy destroy) {
  // A null callback is passed on like any other, so removing, replacing and calling destroy are
  // all left to Messenger::SetCallback.
  Messenger::FromRef(messenger)->SetCallback(channel, callback, user_data,
                                             destroy);
}
