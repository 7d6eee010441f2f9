#ifndef PLATFORM_ENGINE_FLUTTER_DESKTOP_MESSENGER_H_
#define PLATFORM_ENGINE_FLUTTER_DESKTOP_MESSENGER_H_

// The engine's messenger as the client wrapper sees it: a small C API over
// flutter_engine::Messenger, so that the wrapper (and plugin libraries)
// depend on a stable set of functions and not on the engine's classes.
//
// Thread-safety: every function may be called from any thread. Message
// callbacks run on the platform thread; see Messenger for the details.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FlutterDesktopMessenger* FlutterDesktopMessengerRef;

// Identifies one incoming message that still awaits its response. Opaque:
// never dereferenced, and never reused for another message.
typedef struct FlutterDesktopMessageResponseHandle
    FlutterDesktopMessageResponseHandle;

typedef struct {
  size_t struct_size;  // sizeof(FlutterDesktopMessage)
  const char* channel;
  const uint8_t* message;
  size_t message_size;
  const FlutterDesktopMessageResponseHandle* response_handle;
} FlutterDesktopMessage;

// Receives a message on a channel. The handler answers it with
// FlutterDesktopMessengerSendResponse, at once or later from any thread.
typedef void (*FlutterDesktopMessageCallback)(
    FlutterDesktopMessengerRef messenger, const FlutterDesktopMessage* message,
    void* user_data);

// Releases the user data of a message callback once the messenger no longer
// calls it (replaced, removed, or the messenger shut down). Never called
// while the messenger holds its lock, so it may take other locks.
typedef void (*FlutterDesktopUserDataDestroy)(void* user_data);

// Receives the answer to a message sent with a reply. Called exactly once:
// with the receiver's answer, or with no data (null, 0) when the receiver
// dropped the message or the messenger shut down.
typedef void (*FlutterDesktopBinaryReply)(const uint8_t* data, size_t data_size,
                                          void* user_data);

// Reference counting: the engine holds one reference; a holder that may
// outlive the engine (a pending reply, say) takes its own.
FlutterDesktopMessengerRef FlutterDesktopMessengerAddRef(
    FlutterDesktopMessengerRef messenger);
void FlutterDesktopMessengerRelease(FlutterDesktopMessengerRef messenger);

// False once the engine has shut the messenger down.
bool FlutterDesktopMessengerIsAvailable(FlutterDesktopMessengerRef messenger);

// Sends a message to the interface code. False when it could not be handed
// on (messenger shut down, no receiver); `reply` is then never called.
bool FlutterDesktopMessengerSend(FlutterDesktopMessengerRef messenger,
                                 const char* channel, const uint8_t* message,
                                 size_t message_size);
bool FlutterDesktopMessengerSendWithReply(FlutterDesktopMessengerRef messenger,
                                          const char* channel,
                                          const uint8_t* message,
                                          size_t message_size,
                                          FlutterDesktopBinaryReply reply,
                                          void* user_data);

// Answers a message received by a callback. A second answer to the same
// message is ignored with a line on standard error; an answer after the
// messenger shut down is dropped silently.
void FlutterDesktopMessengerSendResponse(
    FlutterDesktopMessengerRef messenger,
    const FlutterDesktopMessageResponseHandle* handle, const uint8_t* data,
    size_t data_length);

// Binds `callback` to `channel`, replacing any earlier one; a null callback
// removes the binding. The messenger owns `user_data` from this call on and
// hands it to `destroy` (when not null) once the callback is no longer used.
void FlutterDesktopMessengerSetCallback(FlutterDesktopMessengerRef messenger,
                                        const char* channel,
                                        FlutterDesktopMessageCallback callback,
                                        void* user_data,
                                        FlutterDesktopUserDataDestroy destroy);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // PLATFORM_ENGINE_FLUTTER_DESKTOP_MESSENGER_H_
