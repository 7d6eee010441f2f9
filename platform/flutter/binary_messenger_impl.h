#ifndef PLATFORM_FLUTTER_BINARY_MESSENGER_IMPL_H_
#define PLATFORM_FLUTTER_BINARY_MESSENGER_IMPL_H_

#include <string>

#include "platform/engine/flutter_desktop_messenger.h"
#include "platform/flutter/binary_messenger.h"

namespace flutter {

// The BinaryMessenger over the engine's messenger. Handlers live in the
// engine's binding table (as owned user data), so replacing or removing a
// handler, even from inside itself, is safe, and a replaced handler is
// destroyed outside the engine's lock.
//
// Thread-safety: as BinaryMessenger. Holds a reference to the engine's
// messenger, so late replies and sends are safe (and dropped) after the
// engine shut it down.
class BinaryMessengerImpl : public BinaryMessenger {
 public:
  explicit BinaryMessengerImpl(FlutterDesktopMessengerRef core_messenger);
  ~BinaryMessengerImpl() override;

  BinaryMessengerImpl(const BinaryMessengerImpl&) = delete;
  BinaryMessengerImpl& operator=(const BinaryMessengerImpl&) = delete;

  void Send(const std::string& channel, const uint8_t* message,
            size_t message_size, BinaryReply reply = nullptr) const override;
  void SetMessageHandler(const std::string& channel,
                         BinaryMessageHandler handler) override;

 private:
  FlutterDesktopMessengerRef messenger_;
};

}  // namespace flutter

#endif  // PLATFORM_FLUTTER_BINARY_MESSENGER_IMPL_H_
