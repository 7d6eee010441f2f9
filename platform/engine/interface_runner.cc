/*
 * Bridges the interface program's C API and the messenger. The thread started by Start runs the
 * entry point and then the queued tasks. State is held by shared_ptr and keeps the queue, the
 * stopping flag and the channel handlers, so platform-thread tasks can still reach it after the
 * runner is gone. Host messages arrive through the outbound sink as tasks, and the interface's
 * sends go to the platform thread, with their answers posted back as tasks. Stop sets the flag,
 * joins the thread, then drops what is left.
 */
#include "platform/engine/interface_runner.h"

#include <chrono>
#include <utility>

struct MarrowstanzaResponse {
  flutter_engine::Messenger::Reply reply;
};

namespace flutter_engine {

// Once stopping is set this refuses, so a task posted after Stop never runs; the notify comes
// after the lock is released.
bool InterfaceRunner::State::Post(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (stopping) return false;
    tasks.push_back(std::move(task));
  }
  ready.notify_one();
  return true;
}

// Waits for a task or for stop, with no limit when the timeout is negative. It then takes the
// whole queue in one swap and runs it without the lock, so a task that posts more leaves them for
// the next call. It answers false when stopping is set, before or after the batch.
bool InterfaceRunner::State::RunTasks(int timeout_ms) {
  std::deque<std::function<void()>> batch;
  {
    std::unique_lock<std::mutex> lock(mutex);
    auto has_work = [this] { return stopping || !tasks.empty(); };
    if (timeout_ms < 0) {
      ready.wait(lock, has_work);
    } else {
      ready.wait_for(lock, std::chrono::milliseconds(timeout_ms), has_work);
    }
    if (stopping) return false;
    batch.swap(tasks);
  }
  for (auto& task : batch) task();
  std::lock_guard<std::mutex> lock(mutex);
  return !stopping;
}

InterfaceRunner::InterfaceRunner(Messenger* messenger,
                                 PlatformPoster post_to_platform,
                                 TextSink show_text)
    : messenger_(messenger),
      post_to_platform_(std::move(post_to_platform)),
      show_text_(std::move(show_text)) {
  api_.struct_size = sizeof(api_);
  // The runner itself is the opaque engine handle; From casts it back.
  api_.engine = reinterpret_cast<MarrowstanzaEngine*>(this);
  api_.send = &Send;
  api_.set_message_handler = &SetMessageHandler;
  api_.respond = &Respond;
  api_.run_tasks = &RunTasks;
  api_.post_task = &PostTask;
  api_.show_text = &ShowText;
  // Called with the messenger's lock held: only queue the message.
  messenger_->SetOutboundSink([this](const std::string& channel,
                                     const uint8_t* data, size_t size,
                                     Messenger::Reply reply) {
    // The task runs later on the UI thread, so the bytes are copied out of the caller's buffer.
    std::vector<uint8_t> bytes(data, data + size);
    state_->Post([this, channel, bytes = std::move(bytes),
                  reply = std::move(reply)]() mutable {
      FromHost(channel, std::move(bytes), std::move(reply));
    });
  });
}

InterfaceRunner::~InterfaceRunner() { Stop(); }

void InterfaceRunner::Start(MarrowstanzaInterfaceMainFunction entry,
                            std::vector<std::string> arguments) {
  thread_ = std::thread([this, entry, arguments = std::move(arguments)] {
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) {
      argv.push_back(argument.c_str());
    }
    argv.push_back(nullptr);
    // The argument strings live in the lambda's capture, so argv's pointers stay valid while the
    // entry point runs.
    entry(&api_, static_cast<int>(arguments.size()), argv.data());
    // The interface keeps receiving callbacks until the engine stops.
    while (state_->RunTasks(-1)) {
    }
  });
}

void InterfaceRunner::Stop() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // The flag is set under the lock and then notified, which ends a RunTasks wait so the thread
    // can return and be joined.
    state_->stopping = true;
  }
  state_->ready.notify_all();
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    dropped.swap(state_->tasks);
    state_->handlers.clear();
  }
  // Dropped here, outside the lock: host messages among them are answered
  // empty by their reply callables.
}

void InterfaceRunner::FromHost(const std::string& channel,
                               std::vector<uint8_t> bytes,
                               Messenger::Reply reply) {
  State::Handler handler{nullptr, nullptr};
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    auto it = state_->handlers.find(channel);
    if (it != state_->handlers.end()) handler = it->second;
  }
  if (handler.function == nullptr) return;  // `reply` answers empty as it goes
  MarrowstanzaResponse* response = nullptr;
  // Only a message that wants an answer gets a response object; Respond deletes it once the
  // interface answers.
  if (reply) response = new MarrowstanzaResponse{std::move(reply)};
  handler.function(channel.c_str(), bytes.data(), bytes.size(), response,
                   handler.user_data);
}

bool InterfaceRunner::Send(MarrowstanzaEngine* engine, const char* channel,
                           const uint8_t* data, size_t size,
                           MarrowstanzaReplyCallback reply, void* user_data) {
  InterfaceRunner* self = From(engine);
  // The posted task captures its own reference to the state, so its reply can still post after the
  // runner is destroyed.
  std::shared_ptr<State> state = self->state_;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    if (state->stopping) return false;
  }
  Messenger* messenger = self->messenger_;
  // This is balanced by the Release at the end of the posted task.
  messenger->AddRef();
  std::vector<uint8_t> bytes(data, data + size);
  self->post_to_platform_([messenger, state, name = std::string(channel),
                           bytes = std::move(bytes), reply, user_data] {
    Messenger::Reply answer;
    if (reply != nullptr) {
      // The answer is copied and run on the UI thread; an empty answer reaches the callback as a
      // null pointer with size 0.
      answer = [state, reply, user_data](const uint8_t* data, size_t size) {
        std::vector<uint8_t> copy(data, data + size);
        state->Post([reply, user_data, copy = std::move(copy)] {
          reply(copy.empty() ? nullptr : copy.data(), copy.size(), user_data);
        });
      };
    }
    if (!messenger->DeliverMessage(name, bytes.data(), bytes.size(), answer) &&
        answer) {
      answer(nullptr, 0);  // the engine has gone: the empty answer
    }
    messenger->Release();
  });
  return true;
}

void InterfaceRunner::SetMessageHandler(MarrowstanzaEngine* engine,
                                        const char* channel,
                                        MarrowstanzaMessageHandler handler,
                                        void* user_data) {
  State& state = *From(engine)->state_;
  std::lock_guard<std::mutex> lock(state.mutex);
  if (handler == nullptr) {
    state.handlers.erase(channel);
  } else {
    state.handlers[channel] = State::Handler{handler, user_data};
  }
}

void InterfaceRunner::Respond(MarrowstanzaEngine*,
                              MarrowstanzaResponse* response,
                              const uint8_t* data, size_t size) {
  if (response == nullptr) return;
  // Ownership passes here, and the response is deleted after answering, so each response is
  // answered once.
  std::unique_ptr<MarrowstanzaResponse> owned(response);
  owned->reply(data, size);
}

bool InterfaceRunner::RunTasks(MarrowstanzaEngine* engine, int timeout_ms) {
  return From(engine)->state_->RunTasks(timeout_ms);
}

bool InterfaceRunner::PostTask(MarrowstanzaEngine* engine,
                               MarrowstanzaTask task, void* user_data) {
  return From(engine)->state_->Post([task, user_data] { task(user_data); });
}

void InterfaceRunner::ShowText(MarrowstanzaEngine* engine, const char* line) {
  From(engine)->show_text_(line == nullptr ? "" : line);
}

}  // namespace flutter_engine
