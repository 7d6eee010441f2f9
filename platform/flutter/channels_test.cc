// Basic message and event channels on the real messenger core, driven with
// bytes the way the interface code sends them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/flutter/basic_message_channel.h"
#include "platform/flutter/event_channel.h"
#include "platform/flutter/event_stream_handler_functions.h"
#include "platform/flutter/standard_message_codec.h"
#include "platform/flutter/standard_method_codec.h"
#include "testing/messenger_harness.h"

namespace flutter {
namespace {

using Bytes = std::vector<uint8_t>;
using firebase::test::ChannelReply;
using firebase::test::DecodeEnvelope;
using firebase::test::DecodeMessage;
using firebase::test::EncodeMessage;
using firebase::test::EncodeMethodCall;
using firebase::test::Envelope;
using firebase::test::MessengerHarness;

// What standard error must hold once a second answer to the same message has been given.
constexpr char kDuplicateLine[] =
    "Error: Response can be set only once. Ignoring duplicate response.\n";

// Records its destruction, and may call into the messenger then (which
// must not hold its lock at that moment).
struct DestructionProbe {
  // `destroyed` must outlive the probe; with no messenger the destructor only sets the flag.
  explicit DestructionProbe(bool* destroyed,
                            BinaryMessenger* messenger = nullptr)
      : destroyed(destroyed), messenger(messenger) {}
  ~DestructionProbe() {
    if (messenger) messenger->Send("probe", nullptr, 0);
    *destroyed = true;
  }
  bool* destroyed;
  BinaryMessenger* messenger;
};

class BasicMessageChannelTest : public ::testing::Test {
 protected:
  // A new channel object on each call: bindings live in the messenger, so the tests drop the
  // channel right after binding.
  BasicMessageChannel<> Channel() {
    return BasicMessageChannel<>(harness_.binary_messenger(), "c",
                                 &StandardMessageCodec::GetInstance());
  }

  MessengerHarness harness_;
};

TEST_F(BasicMessageChannelTest, AnswersDecodedMessages) {
  Channel().SetMessageHandler([](const EncodableValue& message,
                                 const MessageReply<EncodableValue>& reply) {
    // Echoes the message wrapped in a one-element list, so the test can compare the reply with the
    // request.
    reply(EncodableValue(EncodableList{message}));
  });
  EncodableValue request(
      EncodableMap{{EncodableValue("k"), EncodableValue(1.5)}});
  ChannelReply reply = harness_.Send("c", EncodeMessage(request));
  ASSERT_TRUE(reply.received);
  EXPECT_EQ(*DecodeMessage(reply.bytes),
            EncodableValue(EncodableList{request}));
}

TEST_F(BasicMessageChannelTest, UnreadableMessageIsAnsweredEmpty) {
  bool called = false;
  Channel().SetMessageHandler(
      [&](const EncodableValue&, const MessageReply<EncodableValue>& reply) {
        called = true;
        reply(EncodableValue());
      });
  ::testing::internal::CaptureStderr();
  // Bytes the standard codec cannot read: the channel must answer empty without calling the
  // handler.
  ChannelReply reply = harness_.Send("c", {12, 255, 0xff, 0xff, 0xff, 0xff, 0});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Unable to decode message on channel c\n");
  EXPECT_TRUE(reply.empty());
  EXPECT_FALSE(called);
}

// An answer may come later from another thread; only the first counts, and
// an answer nobody gives is the empty reply.
TEST_F(BasicMessageChannelTest, AnswersFromOtherThreadsOnce) {
  MessageReply<EncodableValue> kept;
  Channel().SetMessageHandler([&](const EncodableValue& message,
                                  const MessageReply<EncodableValue>& reply) {
    // Only the "keep" message's reply is stored; for any other message every copy of the reply is
    // gone once the handler returns.
    if (message == EncodableValue("keep")) kept = reply;
  });
  auto pending = harness_.SendAsync("c", EncodeMessage(EncodableValue("keep")));
  // The reply is held, not called, so nothing has reached the sender yet.
  EXPECT_FALSE(pending->received());
  ::testing::internal::CaptureStderr();
  std::thread([&] {
    kept(EncodableValue(1));
    // Passed to the engine like the first; the engine ignores it and prints kDuplicateLine.
    kept(EncodableValue(2));
  }).join();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), kDuplicateLine);
  // The sender receives the first answer, 1, not the second.
  EXPECT_EQ(*DecodeMessage(pending->Wait().bytes), EncodableValue(1));

  // The "drop" reply is never called; when its last copy goes, ResponseSender's destructor sends
  // the empty reply.
  EXPECT_TRUE(
      harness_.Send("c", EncodeMessage(EncodableValue("drop"))).empty());
}

TEST_F(BasicMessageChannelTest, AnswerAfterShutdownIsDropped) {
  MessageReply<EncodableValue> kept;
  Channel().SetMessageHandler(
      [&](const EncodableValue&, const MessageReply<EncodableValue>& reply) {
        kept = reply;
      });
  auto pending = harness_.SendAsync("c", EncodeMessage(EncodableValue()));
  // Shut down before any answer, so both the explicit answer and the empty reply sent when the
  // last copy goes must vanish silently.
  harness_.ShutDown();
  ::testing::internal::CaptureStderr();
  kept(EncodableValue(1));
  // Releases the last copy of the reply, which sends the empty reply, also dropped after shutdown.
  kept = nullptr;
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(pending->received());
}

TEST_F(BasicMessageChannelTest, HandlerMayUnbindItselfAndIsThenDestroyed) {
  bool destroyed = false;
  auto probe = std::make_shared<DestructionProbe>(&destroyed,
                                                  harness_.binary_messenger());
  BasicMessageChannel<> channel = Channel();
  channel.SetMessageHandler(
      [probe, &channel](const EncodableValue&,
                        const MessageReply<EncodableValue>& reply) {
        // Unbinding from inside the running handler; the handler object must stay usable until it
        // returns.
        channel.SetMessageHandler(nullptr);
        reply(EncodableValue(*probe->destroyed));  // still alive here
      });
  // From here the handler's captured copy is the probe's only owner, so the probe dies exactly
  // when the handler is destroyed.
  probe.reset();
  EXPECT_EQ(
      *DecodeMessage(harness_.Send("c", EncodeMessage(EncodableValue())).bytes),
      EncodableValue(false));
  // The handler, and with it the probe, was destroyed after it returned.
  EXPECT_TRUE(destroyed);
  // Nothing is bound to "c" any more, so the message gets the empty reply.
  EXPECT_TRUE(harness_.Send("c", EncodeMessage(EncodableValue())).empty());
}

TEST_F(BasicMessageChannelTest, ReplacedHandlerIsDestroyed) {
  bool destroyed = false;
  auto probe = std::make_shared<DestructionProbe>(&destroyed,
                                                  harness_.binary_messenger());
  Channel().SetMessageHandler(
      [probe](const EncodableValue&, const MessageReply<EncodableValue>&) {});
  probe.reset();
  // The first binding survives the temporary channel object, since the messenger owns the handler.
  EXPECT_FALSE(destroyed);
  Channel().SetMessageHandler(
      [](const EncodableValue&, const MessageReply<EncodableValue>& reply) {
        reply(EncodableValue("second"));
      });
  // Binding again on the same name destroys the earlier handler at once.
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(
      *DecodeMessage(harness_.Send("c", EncodeMessage(EncodableValue())).bytes),
      EncodableValue("second"));
}

// The engine takes channel names as C text: a name holding a NUL byte
// would be cut there, bind another channel's name and reach its listener.
// Such names are refused, with a line on standard error.
TEST_F(BasicMessageChannelTest, ChannelNamesWithANulByteAreRefused) {
  Channel().SetMessageHandler(
      [](const EncodableValue&, const MessageReply<EncodableValue>& reply) {
        reply(EncodableValue("c"));
      });
  // Three bytes that the engine would read as the C text "c".
  const std::string cut_to_c("c\0x", 3);
  BinaryMessenger* messenger = harness_.binary_messenger();
  bool destroyed = false;
  // No messenger given: this probe's destructor only sets the flag.
  auto probe = std::make_shared<DestructionProbe>(&destroyed);
  ::testing::internal::CaptureStderr();
  // Refused, so the handler is destroyed at once and "c" keeps its binding.
  messenger->SetMessageHandler(
      cut_to_c, [probe](const uint8_t*, size_t, BinaryReply reply) {
        reply(nullptr, 0);
      });
  probe.reset();
  const std::vector<uint8_t> message = EncodeMessage(EncodableValue("event"));
  bool answered = false;
  // Refused before sending; the reply callback is never called, so `answered` stays false.
  messenger->Send(cut_to_c, message.data(), message.size(),
                  [&answered](const uint8_t*, size_t) { answered = true; });
  // The send without a reply is refused as well.
  messenger->Send(cut_to_c, message.data(), message.size());
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              ::testing::HasSubstr("NUL byte"));
  EXPECT_TRUE(destroyed);  // Not kept: it can never be called.
  EXPECT_FALSE(answered);
  // Neither refused send reached the interface code.
  EXPECT_TRUE(harness_.sent().empty());
  // "c" keeps its own handler.
  EXPECT_EQ(*DecodeMessage(harness_.Send("c", message).bytes),
            EncodableValue("c"));
}

// --- Event channels.

class EventChannelTest : public ::testing::Test {
 protected:
  // A handler that logs its calls and keeps the sink it is given.
  std::unique_ptr<StreamHandler<>> LoggingHandler(
      std::unique_ptr<StreamHandlerError<>> cancel_error = nullptr) {
    // Held through a shared_ptr because the cancel lambda must be copyable to live in a
    // std::function, which a captured unique_ptr is not.
    auto cancel_error_shared =
        std::make_shared<std::unique_ptr<StreamHandlerError<>>>(
            std::move(cancel_error));
    return std::make_unique<StreamHandlerFunctions<>>(
        [this](const EncodableValue* arguments,
               std::unique_ptr<EventSink<>>&& events)
            -> std::unique_ptr<StreamHandlerError<>> {
          log_.push_back("listen");
          // The sink is kept even when listening fails below.
          sink_ = std::move(events);
          // The argument "fail" makes listening return an error, for the test of a failed listen.
          if (arguments && *arguments == EncodableValue("fail")) {
            return std::make_unique<StreamHandlerError<>>(
                "denied", "no", std::make_unique<EncodableValue>(7));
          }
          return nullptr;
        },
        [this, cancel_error_shared](
            const EncodableValue*) -> std::unique_ptr<StreamHandlerError<>> {
          log_.push_back("cancel");
          // Moved out, so only the first cancel returns the error; later cancels return null.
          return std::move(*cancel_error_shared);
        });
  }

  void Bind(std::unique_ptr<StreamHandler<>> handler) {
    // The channel is local; the binding outlives it in the messenger.
    EventChannel<> channel(harness_.binary_messenger(), "events",
                           &StandardMethodCodec::GetInstance());
    channel.SetStreamHandler(std::move(handler));
  }

  Envelope Call(const std::string& method,
                const EncodableValue& arguments = EncodableValue()) {
    ChannelReply reply =
        harness_.Send("events", EncodeMethodCall(method, arguments));
    EXPECT_TRUE(reply.received);
    std::optional<Envelope> envelope = DecodeEnvelope(reply.bytes);
    EXPECT_TRUE(envelope);
    // Falls back to a default Envelope so the test goes on after a failed expectation instead of
    // crashing.
    return envelope.value_or(Envelope{});
  }

  MessengerHarness harness_;
  std::vector<std::string> log_;
  std::unique_ptr<EventSink<>> sink_;
};

TEST_F(EventChannelTest, ListenSendsEventsUntilCancel) {
  Bind(LoggingHandler());
  Envelope listened = Call("listen");
  EXPECT_EQ(listened.kind, Envelope::kSuccess);
  EXPECT_TRUE(listened.value.IsNull());

  std::thread([this] {  // events may leave from any thread
    sink_->Success(EncodableValue(
        EncodableMap{{EncodableValue("user"), EncodableValue()}}));
    sink_->Error("code", "message", EncodableValue(true));
    sink_->EndOfStream();
  })
      .join();
  // Waits, since the events left from another thread.
  std::vector<Bytes> sent = harness_.WaitForSent("events", 3);
  ASSERT_EQ(sent.size(), 3u);
  // The success event's exact bytes as the interface code receives them.
  EXPECT_EQ(sent[0], (Bytes{0, 13, 1, 7, 4, 'u', 's', 'e', 'r', 0}));
  std::optional<Envelope> error = DecodeEnvelope(sent[1]);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind, Envelope::kError);
  EXPECT_EQ(error->code, "code");
  EXPECT_EQ(error->message, "message");
  EXPECT_EQ(error->details, EncodableValue(true));
  // End of stream is sent as an empty message.
  EXPECT_TRUE(sent[2].empty());

  EXPECT_EQ(Call("cancel").kind, Envelope::kSuccess);
  Envelope again = Call("cancel");  // never reaches the handler
  EXPECT_EQ(again.kind, Envelope::kError);
  EXPECT_EQ(again.code, "error");
  EXPECT_EQ(again.message, "No active stream to cancel");
  EXPECT_THAT(log_, ::testing::ElementsAre("listen", "cancel"));
}

TEST_F(EventChannelTest, ListenWhileListeningCancelsFirst) {
  // The handler's cancel returns this error, so the second listen must report it and still
  // succeed.
  Bind(LoggingHandler(std::make_unique<StreamHandlerError<>>(
      "busy", "not now", std::unique_ptr<EncodableValue>())));
  Call("listen");
  ::testing::internal::CaptureStderr();
  // Listening again cancels the first stream; the cancel error goes to standard error, and the
  // listen succeeds anyway.
  EXPECT_EQ(Call("listen").kind, Envelope::kSuccess);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Failed to cancel existing stream: busy, not now, null\n");
  // The same handler is cancelled and then listened to again.
  EXPECT_THAT(log_, ::testing::ElementsAre("listen", "cancel", "listen"));
}

TEST_F(EventChannelTest, FailedListenLeavesNothingToCancel) {
  Bind(LoggingHandler());
  Envelope listened = Call("listen", EncodableValue("fail"));
  EXPECT_EQ(listened.kind, Envelope::kError);
  EXPECT_EQ(listened.code, "denied");
  EXPECT_EQ(listened.message, "no");
  EXPECT_EQ(listened.details, EncodableValue(7));
  // A failed listen leaves no active stream, so cancelling is refused with the channel's own
  // error.
  EXPECT_EQ(Call("cancel").message, "No active stream to cancel");
}

TEST_F(EventChannelTest, OtherMessagesAreNotHandled) {
  Bind(LoggingHandler());
  // A method other than listen or cancel gets the empty reply, not an error envelope.
  EXPECT_TRUE(harness_.Send("events", EncodeMethodCall("pause")).empty());
  ::testing::internal::CaptureStderr();
  // Bytes the method codec cannot read are answered empty and reported.
  EXPECT_TRUE(harness_.Send("events", {3, 0, 0, 0, 0}).empty());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Unable to decode message on channel events\n");
  // The handler saw neither message.
  EXPECT_TRUE(log_.empty());
}

// Registering the stream again replaces the handler; the old one is
// destroyed then (and may use the messenger from its destructor).
TEST_F(EventChannelTest, ReplacedHandlerIsDestroyed) {
  bool destroyed = false;
  // Owns the probe, so the probe's destruction marks the handler's.
  class ProbeHandler : public StreamHandler<> {
   public:
    explicit ProbeHandler(std::unique_ptr<DestructionProbe> probe)
        : probe_(std::move(probe)) {}

   protected:
    std::unique_ptr<StreamHandlerError<>> OnListenInternal(
        const EncodableValue*, std::unique_ptr<EventSink<>>&&) override {
      return nullptr;
    }
    std::unique_ptr<StreamHandlerError<>> OnCancelInternal(
        const EncodableValue*) override {
      return nullptr;
    }

   private:
    std::unique_ptr<DestructionProbe> probe_;
  };
  // The probe's destructor sends through the messenger, so it must run outside the messenger's
  // lock.
  Bind(std::make_unique<ProbeHandler>(std::make_unique<DestructionProbe>(
      &destroyed, harness_.binary_messenger())));
  Call("listen");
  EXPECT_FALSE(destroyed);
  // Binding the channel name again replaces the ProbeHandler, which is destroyed during this call.
  Bind(LoggingHandler());
  EXPECT_TRUE(destroyed);
  Call("listen");
  // ProbeHandler logs nothing, so this single entry is the new handler's listen: the new handler
  // received no cancel for the stream the old one began.
  EXPECT_THAT(log_, ::testing::ElementsAre("listen"));
}

}  // namespace
}  // namespace flutter
