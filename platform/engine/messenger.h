#ifndef PLATFORM_ENGINE_MESSENGER_H_
#define PLATFORM_ENGINE_MESSENGER_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/engine/flutter_desktop_messenger.h"

namespace flutter_engine {

// The engine's platform-message router. Two sides meet here:
// - the host side (plugins, through the C API of flutter_desktop_messenger.h)
//   binds callbacks to channel names, answers the messages it receives and
//   sends messages (events) of its own;
// - the interface side (the engine's UI thread, or a test harness) delivers
//   messages to those callbacks and receives what the host sends.
//
// Threads: DeliverMessage and therefore every message callback runs on the
// platform thread (the thread that calls DeliverMessage). Answers and host
// sends may come from any thread. One lock serialises the answers and sends
// with Shutdown, so that nothing reaches the interface side once Shutdown
// has returned.
//
// The lock is never held while host code runs: callbacks, reply callbacks
// and the release of replaced callbacks' user data all happen outside it,
// since plugin code may take locks of its own (and those locks may be held
// by a thread that is sending). A callback may replace or remove its own
// binding while it runs; its user data is released after it returns.
//
// Interface-side functions (the Reply passed to DeliverMessage, the
// OutboundSink) are called with the lock held and must only hand their data
// on; they must not call back into the messenger.
//
// Lifetime: reference-counted. Create() returns one reference; whoever may
// outlive the engine (a pending answer) holds its own.
class Messenger {
 public:
  // Bytes in either direction; (nullptr, 0) is an empty answer.
  using Reply = std::function<void(const uint8_t* data, size_t size)>;
  // Takes a message the host sends. `reply` is empty when the host wants no
  // answer; otherwise calling it (once, from any thread) answers, and
  // dropping it uncalled answers with no data.
  using OutboundSink =
      std::function<void(const std::string& channel, const uint8_t* data,
                         size_t size, Reply reply)>;

  static Messenger* Create();
  static Messenger* FromRef(FlutterDesktopMessengerRef ref) {
    return reinterpret_cast<Messenger*>(ref);
  }
  FlutterDesktopMessengerRef ref() {
    return reinterpret_cast<FlutterDesktopMessengerRef>(this);
  }

  Messenger(const Messenger&) = delete;
  Messenger& operator=(const Messenger&) = delete;

  void AddRef();
  void Release();

  // --- Interface side.

  // Hands a message to the callback bound to `channel`, on this thread.
  // `reply` receives the host's answer; a channel without a callback is
  // answered at once with no data. False (and no answer) after Shutdown.
  bool DeliverMessage(const std::string& channel, const uint8_t* data,
                      size_t size, Reply reply);

  // Where host sends go; none set means host sends fail.
  void SetOutboundSink(OutboundSink sink);

  // The engine is going away: drops every binding (releasing user data),
  // every pending answer and the sink; host sends still waiting for an
  // answer get an empty one. Later answers and sends are dropped, later
  // bindings released at once. Call on the platform thread; idempotent.
  void Shutdown();

  bool available() const;

  // --- Host side (the C API).

  void SetCallback(const std::string& channel,
                   FlutterDesktopMessageCallback callback, void* user_data,
                   FlutterDesktopUserDataDestroy destroy);
  bool Send(const std::string& channel, const uint8_t* data, size_t size,
            FlutterDesktopBinaryReply reply, void* user_data);
  void SendResponse(const FlutterDesktopMessageResponseHandle* handle,
                    const uint8_t* data, size_t size);

 private:
  // A bound callback; releases its user data when the last holder (the
  // binding table or a delivery in progress) lets go.
  struct Binding {
    Binding(FlutterDesktopMessageCallback callback, void* user_data,
            FlutterDesktopUserDataDestroy destroy)
        : callback(callback), user_data(user_data), destroy(destroy) {}
    ~Binding() {
      if (destroy) destroy(user_data);
    }
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;

    FlutterDesktopMessageCallback callback;
    void* user_data;
    FlutterDesktopUserDataDestroy destroy;
  };
  struct HostReply {
    FlutterDesktopBinaryReply reply;
    void* user_data;
  };

  Messenger() = default;
  ~Messenger();

  // Gives a host send's answer to the host's reply callback.
  void AnswerHost(uint64_t id, const uint8_t* data, size_t size);
  Reply MakeHostReply(uint64_t id);

  std::atomic<int> references_{1};

  mutable std::mutex mutex_;
  bool shut_down_ = false;
  std::map<std::string, std::shared_ptr<Binding>> bindings_;
  // Ids, not addresses, identify pending messages, so a stale handle can
  // never answer a newer message.
  uint64_t next_id_ = 1;
  std::map<uint64_t, Reply> awaiting_host_;  // interface → host messages
  std::map<uint64_t, HostReply> awaiting_interface_;  // host → interface
  OutboundSink sink_;
};

}  // namespace flutter_engine

#endif  // PLATFORM_ENGINE_MESSENGER_H_
