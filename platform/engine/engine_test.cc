/*
 * Tests the Engine against a real interface program copied into a temporary project, with the test
 * thread acting as the platform thread. PumpUntil turns the main RunLoop until a condition holds
 * or ten seconds pass. The fixture builds a complete project whose arguments are "one" and an
 * empty string. Record binds a messenger channel that stores what it receives and answers with a
 * fixed reply. The cases cover incomplete projects, messages in both directions, frames and the
 * one-shot next-frame callback, window-proc delegates, and shutdown while the messenger is still
 * referenced.
 */
#include "platform/engine/engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/flutter_desktop_engine.h"
#include "platform/engine/run_loop.h"
#include "testing/temp_dir.h"

namespace flutter_engine {
namespace {

namespace fs = std::filesystem;

// Runs the main loop (this thread plays the platform thread) until `done`.
bool PumpUntil(const std::function<bool()>& done) {
  // Returns false on timeout, so a hung interface fails its assertion instead of blocking the
  // test; done() is checked before each 10 ms slice of the loop.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    RunLoop::Main()->RunFor(std::chrono::milliseconds(10));
  }
  return true;
}

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() {
    fs::create_directories(dir_.Join("data/flutter_assets"));
    // One byte is enough, because Create only checks that this is a regular file.
    std::ofstream(dir_.Join("data/icudtl.dat")).put('\0');
    fs::copy_file(ENGINE_TEST_INTERFACE, dir_.Join("data/app.so"));
    project_.assets_path = dir_.Join("data/flutter_assets");
    project_.icu_data_path = dir_.Join("data/icudtl.dat");
    project_.aot_library_path = dir_.Join("data/app.so");
    // The empty second argument checks that empty arguments survive: the interface joins the
    // arguments with commas, giving "one,".
    project_.arguments = {"one", ""};
  }

  // Binds `channel` to record what arrives (and answer with `answer`).
  void Record(Engine* engine, const std::string& channel,
              const std::string& answer) {
    // The answer is stored before the callback is bound, since the callback looks it up by
    // channel.
    answers_[channel] = answer;
    FlutterDesktopMessengerSetCallback(
        engine->messenger()->ref(), channel.c_str(),
        [](FlutterDesktopMessengerRef messenger,
           const FlutterDesktopMessage* message, void* user_data) {
          auto* self = static_cast<EngineTest*>(user_data);
          // One callback serves every bound channel by keying on the message's channel, and
          // received_ keeps only the last message per channel.
          self->received_[message->channel].assign(
              message->message, message->message + message->message_size);
          // A channel without a stored answer gets an empty reply, because operator[] inserts one.
          const std::string& answer = self->answers_[message->channel];
          FlutterDesktopMessengerSendResponse(
              messenger, message->response_handle,
              reinterpret_cast<const uint8_t*>(answer.data()), answer.size());
        },
        this, nullptr);
  }

  // "(none)" tells a channel that was never reached apart from one that got an empty message.
  std::string Received(const std::string& channel) {
    auto it = received_.find(channel);
    return it == received_.end()
               ? "(none)"
               : std::string(it->second.begin(), it->second.end());
  }

  firebase::test::TempDir dir_;
  EngineProject project_;
  std::map<std::string, std::string> answers_;
  std::map<std::string, std::vector<uint8_t>> received_;
};

TEST_F(EngineTest, AnIncompleteProjectMakesNoEngine) {
  // Each pass removes one of the three parts from a fresh, complete project and expects no engine.
  for (const char* part :
       {"data/flutter_assets", "data/icudtl.dat", "data/app.so"}) {
    firebase::test::TempDir dir;
    fs::create_directories(dir.Join("data/flutter_assets"));
    std::ofstream(dir.Join("data/icudtl.dat")).put('\0');
    // Here the library is a one-byte file, which passes Create's existence check.
    std::ofstream(dir.Join("data/app.so")).put('\0');
    fs::remove_all(dir.Join(part));
    EngineProject project = project_;
    project.assets_path = dir.Join("data/flutter_assets");
    project.icu_data_path = dir.Join("data/icudtl.dat");
    project.aot_library_path = dir.Join("data/app.so");
    EXPECT_EQ(Engine::Create(project), nullptr) << part;
  }
  // Complete but not loadable: the engine exists and cannot run.
  std::ofstream(project_.aot_library_path, std::ios::trunc) << "not a library";
  auto engine = Engine::Create(project_);
  ASSERT_NE(engine, nullptr);
  // Create's checks pass but the load fails, so Run returns false.
  EXPECT_FALSE(engine->Run(""));
}

TEST_F(EngineTest, MessagesTravelBothWaysOnTheirThreads) {
  auto engine = Engine::Create(project_);
  ASSERT_NE(engine, nullptr);
  Record(engine.get(), "started", "welcome");
  Record(engine.get(), "answered", "");
  ASSERT_TRUE(engine->Run(""));
  // The entry point's arguments, and the host's answer back to it.
  ASSERT_TRUE(PumpUntil([&] { return received_.count("answered"); }));
  EXPECT_EQ(Received("started"), "one,");
  // The interface reports back the "welcome" that Record answered "started" with.
  EXPECT_EQ(Received("answered"), "welcome");

  // The host sends; the interface answers from its thread, where the
  // host's reply callback runs.
  struct Reply {
    // Atomic because the reply callback runs on the interface thread while this thread polls.
    std::atomic<bool> arrived{false};
    std::string text;  // written before `arrived`
  } reply;
  const uint8_t ping[] = {'a'};
  ASSERT_TRUE(FlutterDesktopMessengerSendWithReply(
      engine->messenger()->ref(), "ping", ping, 1,
      [](const uint8_t* data, size_t size, void* user_data) {
        auto* r = static_cast<Reply*>(user_data);
        r->text.assign(data, data + size);
        r->arrived = true;
      },
      &reply));
  ASSERT_TRUE(PumpUntil([&] { return reply.arrived.load(); }));
  // The interface echoes the message with "!" appended: "a" becomes "a!".
  EXPECT_EQ(reply.text, "a!");
}

TEST_F(EngineTest, TextMakesAFrameAndTheNextFrameCallbackRunsOnce) {
  auto engine = Engine::Create(project_);
  ASSERT_NE(engine, nullptr);
  ASSERT_TRUE(engine->Run(""));
  ASSERT_NE(engine->CreateView(100, 50), nullptr);
  int frames = 0;
  engine->SetNextFrameCallback([](void* count) { ++*static_cast<int*>(count); },
                               &frames);
  // The first redraw fires and clears the callback, so the second one adds nothing and the count
  // stays 1.
  engine->ForceRedraw();
  engine->ForceRedraw();
  EXPECT_EQ(frames, 1);
  engine->SetNextFrameCallback([](void* count) { ++*static_cast<int*>(count); },
                               &frames);
  const uint8_t ping[] = {'b'};
  // The interface shows "ping b" as text; that line reaches AddText while PumpUntil runs the loop,
  // and its frame fires the callback a second time.
  FlutterDesktopMessengerSend(engine->messenger()->ref(), "ping", ping, 1);
  ASSERT_TRUE(PumpUntil([&] { return frames == 2; }));  // "ping b" shown
}

TEST_F(EngineTest, WindowProcDelegatesSeeMessagesUntilRemoved) {
  auto engine = Engine::Create(project_);
  ASSERT_NE(engine, nullptr);
  FlutterDesktopWindowProcCallback delegate =
      [](HWND, UINT message, WPARAM, LPARAM, void*, LRESULT* result) {
        if (message != WM_FONTCHANGE) return false;
        *result = 42;
        return true;
      };
  engine->AddWindowProcDelegate(delegate, nullptr);
  LRESULT result = 0;
  EXPECT_TRUE(
      engine->HandleTopLevelWindowProc(nullptr, WM_FONTCHANGE, 0, 0, &result));
  EXPECT_EQ(result, 42);
  // The delegate declines WM_SIZE, and with no other delegate the engine returns false.
  EXPECT_FALSE(
      engine->HandleTopLevelWindowProc(nullptr, WM_SIZE, 0, 0, &result));
  // With no registrar given, the match is by callback alone.
  engine->RemoveWindowProcDelegate(delegate);
  EXPECT_FALSE(
      engine->HandleTopLevelWindowProc(nullptr, WM_FONTCHANGE, 0, 0, &result));
}

// Each plugin registers the client wrapper's one callback through its own
// registrar with its own user data: every pair sees the messages, and a
// plugin that goes takes only its own pair with it.
TEST_F(EngineTest, WindowProcDelegatesAreOnePerDelegateAndUserData) {
  auto engine = Engine::Create(project_);
  ASSERT_NE(engine, nullptr);
  // Static because the callback is a capture-less lambda that becomes a function pointer.
  static std::vector<void*> seen;
  FlutterDesktopWindowProcCallback delegate = [](HWND, UINT, WPARAM, LPARAM,
                                                 void* user_data, LRESULT*) {
    seen.push_back(user_data);
    return false;
  };
  FlutterDesktopPluginRegistrarRef first = engine->GetRegistrar("A")->ref();
  FlutterDesktopPluginRegistrarRef second = engine->GetRegistrar("B")->ref();
  int one = 1, two = 2;
  FlutterDesktopPluginRegistrarRegisterTopLevelWindowProcDelegate(
      first, delegate, &one);
  FlutterDesktopPluginRegistrarRegisterTopLevelWindowProcDelegate(
      second, delegate, &two);
  // The same pair again is still one delegate.
  FlutterDesktopPluginRegistrarRegisterTopLevelWindowProcDelegate(
      first, delegate, &one);
  LRESULT result = 0;
  seen.clear();
  engine->HandleTopLevelWindowProc(nullptr, WM_SIZE, 0, 0, &result);
  // Registering (delegate,&one) again moved it after &two instead of adding a third entry.
  EXPECT_EQ(seen, (std::vector<void*>{&two, &one}));

  // Unregistering through the first registrar removes only the pair recorded with it, so &two
  // stays.
  FlutterDesktopPluginRegistrarUnregisterTopLevelWindowProcDelegate(first,
                                                                    delegate);
  seen.clear();
  engine->HandleTopLevelWindowProc(nullptr, WM_SIZE, 0, 0, &result);
  EXPECT_EQ(seen, std::vector<void*>{&two});
}

TEST_F(EngineTest, NothingReachesTheHostOnceTheEngineHasGone) {
  auto engine = Engine::Create(project_);
  ASSERT_NE(engine, nullptr);
  Record(engine.get(), "started", "welcome");
  ASSERT_TRUE(engine->Run(""));
  Messenger* messenger = engine->messenger();
  // The extra reference keeps the messenger usable after the engine releases its own.
  messenger->AddRef();
  engine.reset();  // the UI thread has ended when this returns
  // Whatever was still posted to the main loop finds the engine gone.
  RunLoop::Main()->RunFor(std::chrono::milliseconds(50));
  const uint8_t byte = 1;
  // The engine shut the messenger down, so a send now fails.
  EXPECT_FALSE(FlutterDesktopMessengerSend(messenger->ref(), "ping", &byte, 1));
  messenger->Release();
}

}  // namespace
}  // namespace flutter_engine
