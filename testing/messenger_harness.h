#ifndef TESTING_MESSENGER_HARNESS_H_
#define TESTING_MESSENGER_HARNESS_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/flutter_desktop_plugin_registrar.h"
#include "platform/engine/messenger.h"
#include "platform/engine/registrar.h"
#include "platform/flutter/binary_messenger.h"
#include "platform/flutter/encodable_value.h"
#include "platform/flutter/standard_codec_serializer.h"

namespace firebase {
namespace test {

// What came back for one message.
struct ChannelReply {
  bool received = false;       // an answer came at all
  std::vector<uint8_t> bytes;  // its bytes; none for the empty reply

  bool empty() const { return received && bytes.empty(); }
};

// The answer to a message sent with MessengerHarness::SendAsync; it may
// arrive from any thread.
class PendingReply {
 public:
  // The answer, or one with `received` false when none came in time.
  ChannelReply Wait(
      std::chrono::milliseconds timeout = std::chrono::seconds(10));
  bool received() const;

 private:
  friend class MessengerHarness;
  void Set(const uint8_t* data, size_t size);

  mutable std::mutex mutex_;
  std::condition_variable answered_;
  ChannelReply reply_;
};

// Plays the engine and the interface code around the messenger core, for
// tests of plugins and channels: hands plugins a registrar (as the engine
// does: one for every plugin), delivers messages as the interface code
// sends them (on the calling thread, which plays the platform thread),
// captures the answers, and records what the host sends (events).
//
// Thread-safety: Send/SendAsync/ShutDown on the test's thread; answers and
// host sends may come from any thread.
class MessengerHarness {
 public:
  struct Sent {
    std::string channel;
    std::vector<uint8_t> bytes;  // none for an end-of-stream
  };

  MessengerHarness();
  // Shuts down as the engine does, if the test did not.
  ~MessengerHarness();

  MessengerHarness(const MessengerHarness&) = delete;
  MessengerHarness& operator=(const MessengerHarness&) = delete;

  // For plugins' registration functions.
  FlutterDesktopPluginRegistrarRef registrar() { return registrar_->ref(); }
  FlutterDesktopMessengerRef messenger() { return messenger_->ref(); }
  // The messenger of the registrar's PluginRegistrarWindows wrapper, the
  // one plugins get.
  flutter::BinaryMessenger* binary_messenger();

  // Delivers `message` on `channel` and returns its answer to come.
  std::shared_ptr<PendingReply> SendAsync(const std::string& channel,
                                          const std::vector<uint8_t>& message);
  // Delivers and waits for the answer.
  ChannelReply Send(
      const std::string& channel, const std::vector<uint8_t>& message,
      std::chrono::milliseconds timeout = std::chrono::seconds(10));

  // What the host has sent so far, in order.
  std::vector<Sent> sent() const;
  // Waits until the host has sent at least `count` messages on `channel`;
  // returns those sent on it (fewer if time ran out).
  std::vector<std::vector<uint8_t>> WaitForSent(
      const std::string& channel, size_t count,
      std::chrono::milliseconds timeout = std::chrono::seconds(10));

  // The engine goes away: the messenger shuts down (dropping every binding
  // and pending answer), then the registrar is destroyed, which releases
  // the plugins. Idempotent.
  void ShutDown();

 private:
  std::vector<std::vector<uint8_t>> SentOnLocked(
      const std::string& channel) const;

  flutter_engine::Messenger* messenger_;
  std::unique_ptr<flutter_engine::Registrar> registrar_;

  mutable std::mutex mutex_;
  std::condition_variable sent_changed_;
  std::vector<Sent> sent_;
};

// The bytes of `value` in the standard format, through `serializer` (the
// plain one when null).
std::vector<uint8_t> EncodeMessage(
    const flutter::EncodableValue& value,
    const flutter::StandardCodecSerializer* serializer = nullptr);
// Null when the bytes are unreadable.
std::unique_ptr<flutter::EncodableValue> DecodeMessage(
    const std::vector<uint8_t>& bytes,
    const flutter::StandardCodecSerializer* serializer = nullptr);
// A standard method call, as the interface code sends "listen" and
// "cancel" to an event channel.
std::vector<uint8_t> EncodeMethodCall(
    const std::string& method,
    const flutter::EncodableValue& arguments = flutter::EncodableValue(),
    const flutter::StandardCodecSerializer* serializer = nullptr);

// A standard method-codec envelope (an answer to a method call, or an
// event), decoded.
struct Envelope {
  enum Kind { kSuccess, kError, kNotImplemented } kind = kSuccess;
  flutter::EncodableValue value;  // success
  std::string code;               // error
  std::string message;
  flutter::EncodableValue details;
};
// Nothing when the bytes are no envelope.
std::optional<Envelope> DecodeEnvelope(
    const std::vector<uint8_t>& bytes,
    const flutter::StandardCodecSerializer* serializer = nullptr);

}  // namespace test
}  // namespace firebase

#endif  // TESTING_MESSENGER_HARNESS_H_
