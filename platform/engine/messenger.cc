#include "platform/engine/messenger.h"

#include <iostream>
#include <utility>

namespace flutter_engine {

namespace {

uint64_t IdFromHandle(const FlutterDesktopMessageResponseHandle* handle) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle));
}

const FlutterDesktopMessageResponseHandle* HandleFromId(uint64_t id) {
  return reinterpret_cast<const FlutterDesktopMessageResponseHandle*>(
      static_cast<uintptr_t>(id));
}

void PrintDuplicateResponse() {
  std::cerr << "Error: Response can be set only once. Ignoring duplicate "
               "response."
            << std::endl;
}

}  // namespace

Messenger* Messenger::Create() { return new Messenger(); }

Messenger::~Messenger() { Shutdown(); }

void Messenger::AddRef() {
  references_.fetch_add(1, std::memory_order_relaxed);
}

void Messenger::Release() {
  if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

bool Messenger::available() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !shut_down_;
}

bool Messenger::DeliverMessage(const std::string& channel, const uint8_t* data,
                               size_t size, Reply reply) {
  std::shared_ptr<Binding> binding;
  uint64_t id = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (shut_down_) return false;
    auto it = bindings_.find(channel);
    if (it == bindings_.end()) {
      if (reply) reply(nullptr, 0);
      return true;
    }
    binding = it->second;
    id = next_id_++;
    awaiting_host_.emplace(id, std::move(reply));
  }
  FlutterDesktopMessage message{sizeof(FlutterDesktopMessage), channel.c_str(),
                                data, size, HandleFromId(id)};
  binding->callback(ref(), &message, binding->user_data);
  // `binding` may be the last holder if the callback unbound itself: its
  // user data goes now, after the callback returned and outside the lock.
  return true;
}

void Messenger::SetOutboundSink(OutboundSink sink) {
  OutboundSink previous;
  std::lock_guard<std::mutex> lock(mutex_);
  if (shut_down_) return;
  previous = std::exchange(sink_, std::move(sink));
}

void Messenger::Shutdown() {
  std::map<std::string, std::shared_ptr<Binding>> bindings;
  std::map<uint64_t, Reply> awaiting_host;
  std::map<uint64_t, HostReply> awaiting_interface;
  OutboundSink sink;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (shut_down_) return;
    shut_down_ = true;
    bindings.swap(bindings_);
    awaiting_host.swap(awaiting_host_);
    awaiting_interface.swap(awaiting_interface_);
    sink.swap(sink_);
  }
  for (auto& [id, host] : awaiting_interface) {
    host.reply(nullptr, 0, host.user_data);
  }
  // The bindings (and with them the plugins' handler objects), the pending
  // answers and the sink are released here, outside the lock.
}

void Messenger::SetCallback(const std::string& channel,
                            FlutterDesktopMessageCallback callback,
                            void* user_data,
                            FlutterDesktopUserDataDestroy destroy) {
  // Whatever leaves the table (or never enters it) is released at the end of
  // this function, outside the lock: a handler's destructor may take other
  // locks, or even bind handlers again.
  auto added = std::make_shared<Binding>(callback, user_data, destroy);
  std::shared_ptr<Binding> released;
  std::lock_guard<std::mutex> lock(mutex_);
  if (shut_down_) return;
  if (callback == nullptr) {
    auto it = bindings_.find(channel);
    if (it == bindings_.end()) return;
    released = std::move(it->second);
    bindings_.erase(it);
  } else {
    released = std::exchange(bindings_[channel], std::move(added));
  }
}

bool Messenger::Send(const std::string& channel, const uint8_t* data,
                     size_t size, FlutterDesktopBinaryReply reply,
                     void* user_data) {
  // Declared before the lock so that, should the sink drop its copy of the
  // answer callable, the last copy dies here after the lock is released
  // (dropping it answers through AnswerHost, which takes the lock).
  Reply interface_reply;
  std::lock_guard<std::mutex> lock(mutex_);
  if (shut_down_ || !sink_) return false;
  if (reply != nullptr) {
    uint64_t id = next_id_++;
    awaiting_interface_.emplace(id, HostReply{reply, user_data});
    interface_reply = MakeHostReply(id);
  }
  sink_(channel, data, size, interface_reply);
  return true;
}

void Messenger::SendResponse(const FlutterDesktopMessageResponseHandle* handle,
                             const uint8_t* data, size_t size) {
  Reply reply;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = awaiting_host_.find(IdFromHandle(handle));
  if (it == awaiting_host_.end()) {
    if (!shut_down_) PrintDuplicateResponse();
    return;
  }
  reply = std::move(it->second);
  awaiting_host_.erase(it);
  if (reply) reply(data, size);
}

Messenger::Reply Messenger::MakeHostReply(uint64_t id) {
  // Shared by every copy of the callable: the first call answers, and the
  // last copy to go answers with no data if nobody called it.
  struct State {
    State(Messenger* messenger, uint64_t id) : messenger(messenger), id(id) {
      messenger->AddRef();
    }
    ~State() {
      if (!answered.exchange(true)) messenger->AnswerHost(id, nullptr, 0);
      messenger->Release();
    }
    Messenger* messenger;
    uint64_t id;
    std::atomic<bool> answered{false};
  };
  auto state = std::make_shared<State>(this, id);
  return [state](const uint8_t* data, size_t size) {
    if (state->answered.exchange(true)) {
      PrintDuplicateResponse();
      return;
    }
    state->messenger->AnswerHost(state->id, data, size);
  };
}

void Messenger::AnswerHost(uint64_t id, const uint8_t* data, size_t size) {
  HostReply host;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = awaiting_interface_.find(id);
    if (it == awaiting_interface_.end()) return;  // shut down meanwhile
    host = it->second;
    awaiting_interface_.erase(it);
  }
  host.reply(data, size, host.user_data);
}

}  // namespace flutter_engine
