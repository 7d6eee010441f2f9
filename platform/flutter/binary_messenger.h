#ifndef PLATFORM_FLUTTER_BINARY_MESSENGER_H_
#define PLATFORM_FLUTTER_BINARY_MESSENGER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace flutter {

// Answers a message; (nullptr, 0) is the empty reply ("not handled").
// Any thread may call it; a message is answered at most once (a second call
// is reported on standard error and ignored), and calls after the engine
// has gone are dropped.
typedef std::function<void(const uint8_t* reply, size_t reply_size)>
    BinaryReply;

// Handles a message received on a channel, on the platform thread.
typedef std::function<void(const uint8_t* message, size_t message_size,
                           BinaryReply reply)>
    BinaryMessageHandler;

// Bytes to and from the interface code, by channel name. The engine takes
// names as C text, so a name holding a NUL byte is refused (nothing sent,
// nothing bound, a line on standard error) rather than cut.
//
// Thread-safety: Send may be called from any thread; SetMessageHandler on
// the platform thread.
class BinaryMessenger {
 public:
  virtual ~BinaryMessenger() = default;

  // Sends `message` to the interface code on `channel`; `reply`, when
  // given, receives the answer.
  virtual void Send(const std::string& channel, const uint8_t* message,
                    size_t message_size, BinaryReply reply = nullptr) const = 0;

  // Binds `handler` to `channel`, replacing the earlier one (which is
  // destroyed once it no longer runs); a null handler removes the binding.
  // The messenger owns the handler.
  virtual void SetMessageHandler(const std::string& channel,
                                 BinaryMessageHandler handler) = 0;
};

}  // namespace flutter

#endif  // PLATFORM_FLUTTER_BINARY_MESSENGER_H_
