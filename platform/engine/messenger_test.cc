#include "platform/engine/messenger.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace flutter_engine {
namespace {

using Bytes = std::vector<uint8_t>;

// What the interface side got back for each message.
struct Answers {
  std::mutex mutex;
  std::vector<Bytes> by_message;
  std::vector<int> count;

  Messenger::Reply For(size_t index) {
    std::lock_guard<std::mutex> lock(mutex);
    if (by_message.size() <= index) {
      by_message.resize(index + 1);
      count.resize(index + 1);
    }
    return [this, index](const uint8_t* data, size_t size) {
      std::lock_guard<std::mutex> lock(mutex);
      by_message[index].assign(data, data + size);
      ++count[index];
    };
  }
};

// Keeps the response handles of the messages it receives.
struct HandleKeeper {
  std::vector<const FlutterDesktopMessageResponseHandle*> handles;

  static void Receive(FlutterDesktopMessengerRef,
                      const FlutterDesktopMessage* message, void* user_data) {
    static_cast<HandleKeeper*>(user_data)->handles.push_back(
        message->response_handle);
  }
};

class MessengerTest : public ::testing::Test {
 protected:
  MessengerTest() : messenger_(Messenger::Create()) {}
  ~MessengerTest() override {
    messenger_->Shutdown();
    messenger_->Release();
  }

  void Answer(const FlutterDesktopMessageResponseHandle* handle, uint8_t byte) {
    FlutterDesktopMessengerSendResponse(messenger_->ref(), handle, &byte, 1);
  }

  // Delivers `count` messages (message i holds the byte i) to a callback
  // that keeps them unanswered in keeper_.
  void DeliverUnanswered(size_t count, Answers* answers) {
    FlutterDesktopMessengerSetCallback(
        messenger_->ref(), "c", &HandleKeeper::Receive, &keeper_, nullptr);
    for (size_t i = 0; i < count; ++i) {
      uint8_t byte = static_cast<uint8_t>(i);
      messenger_->DeliverMessage("c", &byte, 1, answers->For(i));
    }
    ASSERT_EQ(keeper_.handles.size(), count);
  }

  Messenger* messenger_;
  HandleKeeper keeper_;
};

TEST_F(MessengerTest, UnboundChannelIsAnsweredEmpty) {
  Answers answers;
  EXPECT_TRUE(messenger_->DeliverMessage("nobody", nullptr, 0, answers.For(0)));
  EXPECT_EQ(answers.count[0], 1);
  EXPECT_TRUE(answers.by_message[0].empty());

  messenger_->Shutdown();
  EXPECT_FALSE(
      messenger_->DeliverMessage("nobody", nullptr, 0, answers.For(1)));
  EXPECT_EQ(answers.count[1], 0);
  EXPECT_FALSE(FlutterDesktopMessengerIsAvailable(messenger_->ref()));
}

// Every message is answered from other threads, twice over: each sender
// gets exactly the first answer, and each second one is reported.
TEST_F(MessengerTest, AnswersFromAnyThreadArriveOnce) {
  constexpr size_t kMessages = 200;
  Answers answers;
  DeliverUnanswered(kMessages, &answers);

  ::testing::internal::CaptureStderr();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (size_t i = t % 2; i < kMessages; i += 2) {
        Answer(keeper_.handles[i], static_cast<uint8_t>(i));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::string printed = ::testing::internal::GetCapturedStderr();

  for (size_t i = 0; i < kMessages; ++i) {
    EXPECT_EQ(answers.count[i], 1);
    EXPECT_EQ(answers.by_message[i], Bytes{static_cast<uint8_t>(i)});
  }
  size_t lines = 0;
  for (size_t at = 0;
       (at = printed.find("Error: Response can be set only once. Ignoring "
                          "duplicate response.\n",
                          at)) != std::string::npos;
       ++at) {
    ++lines;
  }
  EXPECT_EQ(lines, kMessages);
}

// Answers racing with the engine going away are either delivered before
// Shutdown returns or dropped without a word.
TEST_F(MessengerTest, AnswersAfterShutdownAreDroppedSilently) {
  Answers answers;
  DeliverUnanswered(500, &answers);
  ::testing::internal::CaptureStderr();
  std::atomic<bool> started{false};
  std::thread worker([&] {
    started = true;
    for (const auto* handle : keeper_.handles) Answer(handle, 1);
  });
  while (!started) std::this_thread::yield();
  messenger_->Shutdown();
  int delivered_at_shutdown;
  {
    std::lock_guard<std::mutex> lock(answers.mutex);
    delivered_at_shutdown = 0;
    for (int count : answers.count) delivered_at_shutdown += count;
  }
  worker.join();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  int delivered = 0;
  for (int count : answers.count) delivered += count;
  EXPECT_EQ(delivered, delivered_at_shutdown);
}

// The user data of a binding is released outside the messenger's lock
// (here it calls back into the messenger, which would deadlock otherwise)
// and never while its callback still runs.
struct Binding {
  FlutterDesktopMessengerRef messenger;
  std::vector<std::string>* events;
  std::string name;
  bool unbind_itself = false;

  static void Receive(FlutterDesktopMessengerRef messenger,
                      const FlutterDesktopMessage* message, void* user_data) {
    auto* binding = static_cast<Binding*>(user_data);
    if (binding->unbind_itself) {
      FlutterDesktopMessengerSetCallback(messenger, message->channel, nullptr,
                                         nullptr, nullptr);
    }
    binding->events->push_back(binding->name + " ran");
  }
  static void Destroy(void* user_data) {
    auto* binding = static_cast<Binding*>(user_data);
    FlutterDesktopMessengerIsAvailable(binding->messenger);  // takes the lock
    binding->events->push_back(binding->name + " released");
    delete binding;
  }
};

TEST_F(MessengerTest, BindingsAreReleasedOutsideTheLock) {
  std::vector<std::string> events;
  auto bind = [&](const char* channel, const std::string& name,
                  bool unbind_itself = false) {
    FlutterDesktopMessengerSetCallback(
        messenger_->ref(), channel, &Binding::Receive,
        new Binding{messenger_->ref(), &events, name, unbind_itself},
        &Binding::Destroy);
  };
  bind("a", "first");
  bind("a", "second");  // replaces the first
  bind("b", "self", /*unbind_itself=*/true);
  messenger_->DeliverMessage("b", nullptr, 0, nullptr);
  messenger_->DeliverMessage("b", nullptr, 0, nullptr);  // unbound by now
  FlutterDesktopMessengerSetCallback(messenger_->ref(), "a", nullptr, nullptr,
                                     nullptr);
  bind("c", "third");
  messenger_->Shutdown();
  bind("d", "late");  // never used: released at once
  EXPECT_THAT(events,
              ::testing::ElementsAre("first released", "self ran",
                                     "self released", "second released",
                                     "third released", "late released"));
}

// The host's sends reach the interface side; their answers come back once,
// or empty when the interface side drops them or the engine goes away.
TEST_F(MessengerTest, HostSendsAreAnsweredExactlyOnce) {
  struct HostAnswers {
    std::mutex mutex;
    std::vector<Bytes> received;
    static void Reply(const uint8_t* data, size_t size, void* user_data) {
      auto* self = static_cast<HostAnswers*>(user_data);
      std::lock_guard<std::mutex> lock(self->mutex);
      self->received.emplace_back(data, data + size);
    }
  } host;
  uint8_t byte = 7;
  EXPECT_FALSE(FlutterDesktopMessengerSendWithReply(
      messenger_->ref(), "c", &byte, 1, &HostAnswers::Reply, &host));

  std::vector<Messenger::Reply> kept;
  std::vector<Bytes> seen;
  messenger_->SetOutboundSink([&](const std::string& channel,
                                  const uint8_t* data, size_t size,
                                  Messenger::Reply reply) {
    seen.emplace_back(data, data + size);
    if (channel == "keep") kept.push_back(std::move(reply));
  });
  EXPECT_TRUE(FlutterDesktopMessengerSend(messenger_->ref(), "c", &byte, 1));
  // Dropped by the sink: answered empty.
  EXPECT_TRUE(FlutterDesktopMessengerSendWithReply(
      messenger_->ref(), "drop", &byte, 1, &HostAnswers::Reply, &host));
  ASSERT_EQ(host.received.size(), 1u);
  EXPECT_TRUE(host.received[0].empty());
  // Kept and answered from another thread.
  FlutterDesktopMessengerSendWithReply(messenger_->ref(), "keep", &byte, 1,
                                       &HostAnswers::Reply, &host);
  std::thread([&] {
    uint8_t answer = 9;
    kept[0](&answer, 1);
  }).join();
  ASSERT_EQ(host.received.size(), 2u);
  EXPECT_EQ(host.received[1], Bytes{9});
  // Still waiting when the engine goes: answered empty.
  FlutterDesktopMessengerSendWithReply(messenger_->ref(), "keep", &byte, 1,
                                       &HostAnswers::Reply, &host);
  messenger_->Shutdown();
  ASSERT_EQ(host.received.size(), 3u);
  EXPECT_TRUE(host.received[2].empty());
  kept[1](&byte, 1);  // too late: dropped
  EXPECT_EQ(host.received.size(), 3u);
  EXPECT_EQ(seen.size(), 4u);
  EXPECT_FALSE(FlutterDesktopMessengerSend(messenger_->ref(), "c", &byte, 1));
  kept.clear();
}

}  // namespace
}  // namespace flutter_engine
