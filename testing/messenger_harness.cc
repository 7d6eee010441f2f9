/*
 * Stands in for the engine around a messenger core in tests. The constructor creates the messenger
 * and a registrar on it and installs an outbound sink that records every host send in `sent_`.
 * SendAsync delivers a message and returns a PendingReply that the reply callback fills, and Send
 * waits on it. WaitForSent blocks on a condition variable that the sink signals. The free
 * functions encode and decode bytes with the standard message and method codecs.
 */
#include "testing/messenger_harness.h"

#include <utility>

#include "platform/flutter/method_result_functions.h"
#include "platform/flutter/plugin_registrar_windows.h"
#include "platform/flutter/standard_message_codec.h"
#include "platform/flutter/standard_method_codec.h"

namespace firebase {
namespace test {

ChannelReply PendingReply::Wait(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate guards against spurious wakeups and returns at once when the answer has already
  // come. On timeout the copy has `received` false and no bytes.
  answered_.wait_for(lock, timeout, [this] { return reply_.received; });
  return reply_;
}

bool PendingReply::received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return reply_.received;
}

void PendingReply::Set(const uint8_t* data, size_t size) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The flag and the bytes change under the lock, so Wait's predicate sees both together. A second
  // call overwrites the bytes.
  reply_.received = true;
  reply_.bytes.assign(data, data + size);
  answered_.notify_all();
}

MessengerHarness::MessengerHarness()
    : messenger_(flutter_engine::Messenger::Create()),
      registrar_(std::make_unique<flutter_engine::Registrar>(messenger_)) {
  // Called with the messenger's lock held: only record.
  messenger_->SetOutboundSink([this](const std::string& channel,
                                     const uint8_t* data, size_t size,
                                     flutter_engine::Messenger::Reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Copies the bytes out of `data` at once. The reply handle is ignored, so host sends get no
    // answer.
    sent_.push_back(Sent{channel, std::vector<uint8_t>(data, data + size)});
    sent_changed_.notify_all();
  });
}

MessengerHarness::~MessengerHarness() {
  // ShutDown runs first, so the registrar is destroyed before Release gives up the messenger it
  // was built on.
  ShutDown();
  messenger_->Release();
}

flutter::BinaryMessenger* MessengerHarness::binary_messenger() {
  // Looks up the wrapper that PluginRegistrarManager keeps for this registrar, so the messenger
  // returned is the one plugins got through that wrapper.
  return flutter::PluginRegistrarManager::GetInstance()
      ->GetRegistrar<flutter::PluginRegistrarWindows>(registrar())
      ->messenger();
}

std::shared_ptr<PendingReply> MessengerHarness::SendAsync(
    const std::string& channel, const std::vector<uint8_t>& message) {
  // Shared ownership lets the reply callback outlive this call, and lets the caller drop its
  // handle early without leaving the callback a dangling pointer.
  auto pending = std::make_shared<PendingReply>();
  messenger_->DeliverMessage(channel, message.data(), message.size(),
                             [pending](const uint8_t* data, size_t size) {
                               pending->Set(data, size);
                             });
  return pending;
}

ChannelReply MessengerHarness::Send(const std::string& channel,
                                    const std::vector<uint8_t>& message,
                                    std::chrono::milliseconds timeout) {
  // After a timeout the PendingReply stays alive inside the callback, so an answer that comes
  // later is still stored but no longer seen.
  return SendAsync(channel, message)->Wait(timeout);
}

std::vector<MessengerHarness::Sent> MessengerHarness::sent() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sent_;
}

std::vector<std::vector<uint8_t>> MessengerHarness::WaitForSent(
    const std::string& channel, size_t count,
    std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate rescans `sent_` on each wake, and a `count` of 0 is met at once. The result
  // holds every message on the channel, which may be more than `count`.
  sent_changed_.wait_for(lock, timeout,
                         [&] { return SentOnLocked(channel).size() >= count; });
  return SentOnLocked(channel);
}

// The caller must hold `mutex_`. Filters by exact channel name and keeps the order of sending.
std::vector<std::vector<uint8_t>> MessengerHarness::SentOnLocked(
    const std::string& channel) const {
  std::vector<std::vector<uint8_t>> on_channel;
  for (const Sent& sent : sent_) {
    if (sent.channel == channel) on_channel.push_back(sent.bytes);
  }
  return on_channel;
}

void MessengerHarness::ShutDown() {
  messenger_->Shutdown();
  // On a second call, resetting an already empty registrar_ does nothing.
  registrar_.reset();
}

std::vector<uint8_t> EncodeMessage(
    const flutter::EncodableValue& value,
    const flutter::StandardCodecSerializer* serializer) {
  return *flutter::StandardMessageCodec::GetInstance(serializer)
              .EncodeMessage(value);
}

std::unique_ptr<flutter::EncodableValue> DecodeMessage(
    const std::vector<uint8_t>& bytes,
    const flutter::StandardCodecSerializer* serializer) {
  return flutter::StandardMessageCodec::GetInstance(serializer)
      .DecodeMessage(bytes);
}

std::vector<uint8_t> EncodeMethodCall(
    const std::string& method, const flutter::EncodableValue& arguments,
    const flutter::StandardCodecSerializer* serializer) {
  // The arguments are copied into a new value that the call owns.
  flutter::MethodCall<flutter::EncodableValue> call(
      method, std::make_unique<flutter::EncodableValue>(arguments));
  return *flutter::StandardMethodCodec::GetInstance(serializer)
              .EncodeMethodCall(call);
}

std::optional<Envelope> DecodeEnvelope(
    const std::vector<uint8_t>& bytes,
    const flutter::StandardCodecSerializer* serializer) {
  Envelope envelope;
  // The three callbacks fill `envelope` by reference, and whichever runs sets `kind`. A null
  // success value or null details leave the default-constructed EncodableValue.
  flutter::MethodResultFunctions<flutter::EncodableValue> result(
      [&envelope](const flutter::EncodableValue* value) {
        envelope.kind = Envelope::kSuccess;
        if (value) envelope.value = *value;
      },
      [&envelope](const std::string& code, const std::string& message,
                  const flutter::EncodableValue* details) {
        envelope.kind = Envelope::kError;
        envelope.code = code;
        envelope.message = message;
        if (details) envelope.details = *details;
      },
      [&envelope] { envelope.kind = Envelope::kNotImplemented; });
  // False from the codec means the bytes are no envelope, and the partly filled envelope is
  // dropped.
  if (!flutter::StandardMethodCodec::GetInstance(serializer)
           .DecodeAndProcessResponseEnvelope(bytes.data(), bytes.size(),
                                             &result)) {
    return std::nullopt;
  }
  return envelope;
}

}  // namespace test
}  // namespace firebase
