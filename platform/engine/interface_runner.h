#ifndef PLATFORM_ENGINE_INTERFACE_RUNNER_H_
#define PLATFORM_ENGINE_INTERFACE_RUNNER_H_

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/marrowstanza_interface.h"
#include "platform/engine/messenger.h"

namespace flutter_engine {

// The engine's UI thread: runs the interface program's entry point and its
// callbacks, and carries platform messages between it and the messenger.
// Messages from the interface code are delivered to the messenger on the
// platform thread (through `post_to_platform`); answers and messages from
// the host come back as tasks on the UI thread.
//
// Thread-safety: the MarrowstanzaInterfaceApi functions from any thread
// (run_tasks on the UI thread only); Start and Stop on the platform thread.
class InterfaceRunner {
 public:
  using PlatformPoster = std::function<void(std::function<void()>)>;
  using TextSink = std::function<void(std::string)>;

  // Installs itself as `messenger`'s outbound sink.
  InterfaceRunner(Messenger* messenger, PlatformPoster post_to_platform,
                  TextSink show_text);
  // Stops.
  ~InterfaceRunner();

  InterfaceRunner(const InterfaceRunner&) = delete;
  InterfaceRunner& operator=(const InterfaceRunner&) = delete;

  // Starts the UI thread, which calls `entry` with `arguments`.
  void Start(MarrowstanzaInterfaceMainFunction entry,
             std::vector<std::string> arguments);

  // run_tasks answers false from now on; waits for the UI thread to end.
  // Callbacks still queued are dropped (host messages among them are
  // answered empty). Idempotent.
  void Stop();

 private:
  // Shared with the tasks in flight on the platform thread, which may
  // outlive the runner.
  struct State {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::function<void()>> tasks;
    bool stopping = false;

    struct Handler {
      MarrowstanzaMessageHandler function;
      void* user_data;
    };
    std::map<std::string, Handler> handlers;

    bool Post(std::function<void()> task);
    bool RunTasks(int timeout_ms);
  };

  static bool Send(MarrowstanzaEngine* engine, const char* channel,
                   const uint8_t* data, size_t size,
                   MarrowstanzaReplyCallback reply, void* user_data);
  static void SetMessageHandler(MarrowstanzaEngine* engine, const char* channel,
                                MarrowstanzaMessageHandler handler,
                                void* user_data);
  static void Respond(MarrowstanzaEngine* engine,
                      MarrowstanzaResponse* response, const uint8_t* data,
                      size_t size);
  static bool RunTasks(MarrowstanzaEngine* engine, int timeout_ms);
  static bool PostTask(MarrowstanzaEngine* engine, MarrowstanzaTask task,
                       void* user_data);
  static void ShowText(MarrowstanzaEngine* engine, const char* line);

  static InterfaceRunner* From(MarrowstanzaEngine* engine) {
    return reinterpret_cast<InterfaceRunner*>(engine);
  }

  // A host message reaches the interface's handler, on the UI thread.
  void FromHost(const std::string& channel, std::vector<uint8_t> bytes,
                Messenger::Reply reply);

  Messenger* messenger_;
  PlatformPoster post_to_platform_;
  TextSink show_text_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
  MarrowstanzaInterfaceApi api_{};
  std::thread thread_;
};

}  // namespace flutter_engine

#endif  // PLATFORM_ENGINE_INTERFACE_RUNNER_H_
