// The relay interface program: lets an outside process play the interface
// code. It listens on a local socket (the entry-point argument
// "--relay-socket=<path>", else $MARROWSTANZA_RELAY_SOCKET, else
// relay::DefaultSocketPath()), accepts connections of the same user only,
// and carries frames (relay_protocol.h) between them and the engine: each
// message is sent on its channel and its answer framed back; what the host
// sends on a subscribed channel is passed to the subscribers.
//
// No thread ever waits on a driver: what goes to a driver is queued on its
// connection (relay_connection.h) and written by the I/O thread when the
// socket takes it, and a driver that lets its queue grow past the bounds
// is dropped. What a driver sends is taken only while the host's work on
// its earlier messages stays within bounds (relay::kMaxRequestsInFlight,
// relay::kMaxBytesInFlight): one driver's flood waits in its own socket,
// not in the host. At most relay::kMaxPeers drivers are served at once.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "interface/relay_connection.h"
#include "interface/relay_listener.h"
#include "interface/relay_protocol.h"
#include "interface/relay_subscriptions.h"
#include "platform/engine/marrowstanza_interface.h"

namespace {

using relay::Connection;
using relay::Frame;
using relay::Kind;
using Clock = std::chrono::steady_clock;

// How long the listener rests when the process is out of descriptors:
// accepting again at once would only fail again.
constexpr auto kAcceptPause = std::chrono::milliseconds(250);
// Once relay::kMaxPeers drivers are connected, one that has been silent
// this long with nothing in flight and no subscription gives its place to
// a newcomer.
constexpr auto kIdleTimeout = std::chrono::seconds(10);
// What one connection may read in one round, so that a busy driver does
// not keep the others waiting; also about what the relay holds of a
// driver's stream that it has not taken yet.
constexpr size_t kReadPerRound = size_t{256} << 10;

Frame ErrorFrame(uint32_t id, const std::string& channel,
                 const std::string& text) {
  Frame frame{Kind::kError, id, channel, {}};
  frame.payload.assign(text.begin(), text.end());
  return frame;
}

class Relay {
 public:
  explicit Relay(const MarrowstanzaInterfaceApi* api) : api_(api) {}

  bool Listen(const std::string& path);
  void Start() {
    io_ = std::thread([this] { Serve(); });
  }
  // Never waits on a driver: whatever they do, it returns at once.
  void Stop();
  void Show(const std::string& line) {
    api_->show_text(api_->engine, line.c_str());
  }

 private:
  struct PendingAnswer {
    Relay* relay;
    std::weak_ptr<Connection> connection;
    uint32_t id;   // 0: the driver wants no answer
    size_t bytes;  // of the message, while the host is at work on it
  };
  struct HostMessage {
    MarrowstanzaResponse* response;
    std::weak_ptr<Connection> connection;
  };

  void Serve();
  void Accept();
  // Hands the frames read from the connection to Handle, as long as it is
  // Admitting.
  void Take(const std::shared_ptr<Connection>& connection);
  void Handle(const std::shared_ptr<Connection>& connection, Frame frame);
  // Queues `frame` for `connection`, waking the I/O thread if need be.
  void Send(Connection* connection, const Frame& frame);
  void Wake();
  // Removes the connection's subscriptions (when `unsubscribe`) and
  // answers empty the host messages that wait for its response: it will
  // not give one.
  void Release(const std::shared_ptr<Connection>& connection, bool unsubscribe);
  // Releases and closes the connection; a non-empty `why` is reported on
  // standard error.
  void Drop(const std::shared_ptr<Connection>& connection,
            const std::string& why);

  static void OnReply(const uint8_t* data, size_t size, void* user_data);
  static void OnHostMessage(const char* channel, const uint8_t* data,
                            size_t size, MarrowstanzaResponse* response,
                            void* user_data);

  const MarrowstanzaInterfaceApi* api_;
  std::unique_ptr<relay::Listener> listener_;
  int wake_[2] = {-1, -1};  // non-blocking: a full pipe is a wake-up too
  std::thread io_;

  // The I/O thread's.
  Clock::time_point accept_paused_until_;
  bool out_of_descriptors_ = false;

  // Guards what follows; the UI thread and the I/O thread share it. Taken
  // before a connection's own lock and the engine's, never after.
  std::mutex mutex_;
  bool stopping_ = false;
  uint64_t next_connection_id_ = 1;
  std::map<uint64_t, std::shared_ptr<Connection>> connections_;
  // Channels with a subscriber are bound on the engine (OnHostMessage).
  relay::Subscriptions subscriptions_;
  uint32_t next_host_id_ = 1;
  std::map<uint32_t, HostMessage> host_messages_;
};

bool Relay::Listen(const std::string& path) {
  std::string error;
  listener_ = relay::Listener::Open(path, &error);
  if (!listener_) {
    Show("relay: cannot listen on " + path + ": " + error);
    return false;
  }
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    Show("relay: cannot listen on " + path + ": " + std::strerror(errno));
    listener_.reset();
    return false;
  }
  Show("relay: listening on " + path);
  return true;
}

void Relay::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  Wake();
  if (io_.joinable()) io_.join();
  std::map<uint64_t, std::shared_ptr<Connection>> connections;
  std::map<uint32_t, HostMessage> unanswered;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    connections.swap(connections_);
    unanswered.swap(host_messages_);
    subscriptions_ = relay::Subscriptions();
  }
  for (const auto& [id, connection] : connections) connection->Close();
  for (auto& [id, message] : unanswered) {
    api_->respond(api_->engine, message.response, nullptr, 0);
  }
  listener_.reset();
  for (int fd : wake_) {
    if (fd >= 0) close(fd);
  }
}

void Relay::Wake() {
  char byte = 0;
  [[maybe_unused]] ssize_t ignored = write(wake_[1], &byte, 1);
}

void Relay::Send(Connection* connection, const Frame& frame) {
  if (connection->Queue(frame)) Wake();
}

void Relay::Serve() {
  for (;;) {
    std::vector<std::shared_ptr<Connection>> connections;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return;
      for (const auto& [id, connection] : connections_) {
        connections.push_back(connection);
      }
    }
    Clock::time_point now = Clock::now();
    Clock::time_point next = Clock::time_point::max();
    std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}};
    bool accepting = now >= accept_paused_until_;
    if (accepting) {
      fds.push_back({listener_->fd(), POLLIN, 0});
    } else {
      next = accept_paused_until_;
    }
    const size_t first = fds.size();
    std::vector<std::shared_ptr<Connection>> polled;
    for (const auto& connection : connections) {
      next = std::min(next, connection->CheckStall(now));
      std::string failure = connection->failure();
      if (!failure.empty()) {
        Drop(connection, failure);
      } else if (connection->Finished()) {
        Drop(connection, "");
      } else {
        // What was read before the host's answers made room.
        if (connection->Admitting() && connection->HasFrame()) {
          Take(connection);
        }
        bool admitting = connection->Admitting();
        short events = (connection->reading() && admitting ? POLLIN : 0) |
                       (connection->has_output() ? POLLOUT : 0);
        if (events == 0 && !admitting) {
          // Nothing to do until the host answers, which wakes this
          // thread; a driver that hung up would only wake it for nothing.
          continue;
        }
        fds.push_back({connection->fd(), events, 0});
        polled.push_back(connection);
      }
    }
    int timeout = -1;
    if (next != Clock::time_point::max()) {
      auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now);
      timeout = static_cast<int>(std::clamp<int64_t>(wait.count(), 0, INT_MAX));
    }
    if (poll(fds.data(), fds.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "relay: poll failed: %s\n", std::strerror(errno));
      return;
    }
    if (fds[0].revents) {
      char buffer[64];
      while (read(wake_[0], buffer, sizeof(buffer)) > 0) {
      }
    }
    if (accepting && fds[1].revents) Accept();
    for (size_t i = first; i < fds.size(); ++i) {
      const std::shared_ptr<Connection>& connection = polled[i - first];
      short revents = fds[i].revents;
      if (revents & POLLIN) {
        connection->Read(kReadPerRound);
        Take(connection);
      }
      if ((revents & (POLLHUP | POLLERR)) && !connection->reading() &&
          !connection->HasFrame()) {
        Drop(connection, "");  // gone for good: nothing can reach it
      } else if (revents & POLLOUT) {
        connection->Flush();
      }
    }
  }
}

void Relay::Accept() {
  int fd =
      accept4(listener_->fd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) {
    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS ||
        errno == ENOMEM) {
      // The client waits in the backlog until descriptors come back.
      accept_paused_until_ = Clock::now() + kAcceptPause;
      if (!out_of_descriptors_) {
        std::fprintf(stderr, "relay: cannot accept a client yet: %s\n",
                     std::strerror(errno));
      }
      out_of_descriptors_ = true;
    }
    return;
  }
  out_of_descriptors_ = false;
  if (!relay::PeerIsThisUser(fd)) {  // only the user's own programs
    close(fd);
    return;
  }
  std::shared_ptr<Connection> idlest;
  size_t count = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    count = connections_.size();
    if (count >= relay::kMaxPeers) {
      Clock::time_point idle_since = Clock::now() - kIdleTimeout;
      for (const auto& [id, connection] : connections_) {
        if (connection->Idle() && connection->last_heard() <= idle_since &&
            (!idlest || connection->last_heard() < idlest->last_heard())) {
          idlest = connection;
        }
      }
    }
  }
  if (count >= relay::kMaxPeers) {
    if (!idlest) {
      // A small frame on a fresh socket: it fits, nothing waits.
      std::vector<uint8_t> refusal = relay::Encode(ErrorFrame(
          0, "",
          "too many connections (" + std::to_string(relay::kMaxPeers) +
              "); try again later"));
      [[maybe_unused]] ssize_t ignored =
          send(fd, refusal.data(), refusal.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      close(fd);
      return;
    }
    Drop(idlest, "it sat idle while another client waited for its place");
  }
  std::lock_guard<std::mutex> lock(mutex_);
  uint64_t id = next_connection_id_++;
  connections_[id] = std::make_shared<Connection>(id, fd);
}

void Relay::Take(const std::shared_ptr<Connection>& connection) {
  while (connection->Admitting()) {
    Frame frame;
    std::optional<std::string> error;
    if (!connection->NextFrame(&frame, &error)) {
      if (error) {
        // The stream cannot be followed any further: the error goes out,
        // then the connection closes.
        Send(connection.get(), ErrorFrame(0, "", *error));
        Release(connection, true);
        return;
      }
      break;
    }
    Handle(connection, std::move(frame));
  }
  if (!connection->reading() && !connection->HasFrame() &&
      connection->responding()) {
    // The driver closed its side and all it sent has been taken: its
    // answers and events still go out.
    Release(connection, false);
  }
}

void Relay::Handle(const std::shared_ptr<Connection>& connection, Frame frame) {
  if (frame.kind == Kind::kMessage || frame.kind == Kind::kSubscribe) {
    if (std::optional<std::string> error =
            relay::ChannelNameError(frame.channel)) {
      Send(connection.get(), ErrorFrame(frame.id, frame.channel, *error));
      return;
    }
  }
  switch (frame.kind) {
    case Kind::kMessage: {
      // Answered or not, the host's work on it counts until it is done.
      size_t bytes = frame.channel.size() + frame.payload.size();
      auto* pending = new PendingAnswer{this, connection, frame.id, bytes};
      connection->ExpectAnswer(bytes);
      if (!api_->send(api_->engine, frame.channel.c_str(), frame.payload.data(),
                      frame.payload.size(), &OnReply, pending)) {
        // Shutting down: the empty answer.
        delete pending;
        Frame reply{Kind::kReply, frame.id, "", {}};
        if (connection->Answer(bytes, frame.id != 0 ? &reply : nullptr)) {
          Wake();
        }
      }
      return;
    }
    case Kind::kSubscribe: {
      {
        // Under the lock: binding and unbinding follow the table's order.
        std::lock_guard<std::mutex> lock(mutex_);
        bool first = false;
        subscriptions_.Add(connection->id(), frame.channel, &first);
        if (first) {
          api_->set_message_handler(api_->engine, frame.channel.c_str(),
                                    &OnHostMessage, this);
        }
      }
      connection->Subscribe();
      Send(connection.get(), Frame{Kind::kReply, frame.id, frame.channel, {}});
      return;
    }
    case Kind::kResponse: {
      MarrowstanzaResponse* response = nullptr;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = host_messages_.find(frame.id);
        if (it != host_messages_.end()) {
          response = it->second.response;
          host_messages_.erase(it);
        }
      }
      if (response != nullptr) {
        api_->respond(api_->engine, response, frame.payload.data(),
                      frame.payload.size());
        return;
      }
      Send(connection.get(), ErrorFrame(frame.id, frame.channel,
                                        "no host message awaits answer " +
                                            std::to_string(frame.id)));
      return;
    }
    default:
      Send(connection.get(),
           ErrorFrame(frame.id, frame.channel,
                      "unknown frame kind " +
                          std::to_string(static_cast<int>(frame.kind))));
      return;
  }
}

void Relay::Release(const std::shared_ptr<Connection>& connection,
                    bool unsubscribe) {
  std::vector<MarrowstanzaResponse*> unanswered;
  {
    // Under the lock, so that no host message picks it as the one to
    // answer once its waiting ones are collected below.
    std::lock_guard<std::mutex> lock(mutex_);
    connection->StopResponding();
    if (unsubscribe) {
      // A channel nobody subscribes to any more is let go of, its name
      // with it.
      std::vector<std::string> emptied;
      subscriptions_.RemoveAll(connection->id(), &emptied);
      for (const std::string& channel : emptied) {
        api_->set_message_handler(api_->engine, channel.c_str(), nullptr,
                                  nullptr);
      }
    }
    for (auto it = host_messages_.begin(); it != host_messages_.end();) {
      if (it->second.connection.lock() == connection) {
        unanswered.push_back(it->second.response);
        it = host_messages_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (MarrowstanzaResponse* response : unanswered) {
    api_->respond(api_->engine, response, nullptr, 0);
  }
}

void Relay::Drop(const std::shared_ptr<Connection>& connection,
                 const std::string& why) {
  if (!why.empty()) {
    std::fprintf(stderr, "relay: dropped a client: %s\n", why.c_str());
  }
  Release(connection, true);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    connections_.erase(connection->id());
  }
  connection->Close();
}

void Relay::OnReply(const uint8_t* data, size_t size, void* user_data) {
  std::unique_ptr<PendingAnswer> pending(
      static_cast<PendingAnswer*>(user_data));
  std::shared_ptr<Connection> connection = pending->connection.lock();
  if (!connection) return;  // the driver left
  Frame reply{Kind::kReply, pending->id, "", {}};
  if (size > 0 && pending->id != 0) reply.payload.assign(data, data + size);
  if (connection->Answer(pending->bytes, pending->id != 0 ? &reply : nullptr)) {
    pending->relay->Wake();
  }
}

void Relay::OnHostMessage(const char* channel, const uint8_t* data, size_t size,
                          MarrowstanzaResponse* response, void* user_data) {
  auto* self = static_cast<Relay*>(user_data);
  std::vector<std::shared_ptr<Connection>> targets;
  uint32_t id = 0;
  size_t answerer = 0;
  {
    std::lock_guard<std::mutex> lock(self->mutex_);
    for (uint64_t subscriber : self->subscriptions_.Of(channel)) {
      auto found = self->connections_.find(subscriber);
      if (found != self->connections_.end()) {
        targets.push_back(found->second);
      }
    }
    // The first subscriber that can still answer does; the others only
    // see the message.
    while (answerer < targets.size() && !targets[answerer]->responding()) {
      ++answerer;
    }
    if (answerer < targets.size() && response != nullptr) {
      id = self->next_host_id_++;
      if (id == 0) id = self->next_host_id_++;
      self->host_messages_[id] = HostMessage{response, targets[answerer]};
    }
  }
  if (id == 0 && response != nullptr) {
    self->api_->respond(self->api_->engine, response, nullptr, 0);
  }
  Frame frame{Kind::kHostMessage, 0, channel, {}};
  if (size > 0) frame.payload.assign(data, data + size);
  for (size_t i = 0; i < targets.size(); ++i) {
    frame.id = i == answerer ? id : 0;
    self->Send(targets[i].get(), frame);
  }
}

std::string SocketPath(int argc, const char* const* argv, std::string* error) {
  const std::string flag = "--relay-socket=";
  for (int i = 0; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument.rfind(flag, 0) == 0) return argument.substr(flag.size());
  }
  const char* env = std::getenv("MARROWSTANZA_RELAY_SOCKET");
  if (env != nullptr && env[0] != '\0') return env;
  return relay::DefaultSocketPath(error);
}

// The entry point's arguments as one line: a driver (or a test) sees what
// the host handed over. Each in quotes, with \ and " escaped.
std::string ArgumentsLine(int argc, const char* const* argv) {
  std::string line = "relay: arguments [";
  for (int i = 0; i < argc; ++i) {
    if (i) line += ", ";
    line += '"';
    for (const char* c = argv[i]; *c; ++c) {
      if (*c == '"' || *c == '\\') line += '\\';
      line += *c;
    }
    line += '"';
  }
  return line + "]";
}

}  // namespace

extern "C" MARROWSTANZA_INTERFACE_EXPORT int MarrowstanzaInterfaceMain(
    const MarrowstanzaInterfaceApi* api, int argc, const char* const* argv) {
  api->show_text(api->engine, ArgumentsLine(argc, argv).c_str());
  Relay relay(api);
  std::string error;
  std::string path = SocketPath(argc, argv, &error);
  bool listening = false;
  if (path.empty()) {
    relay.Show("relay: cannot listen: " + error);
  } else {
    listening = relay.Listen(path);
  }
  if (listening) relay.Start();
  while (api->run_tasks(api->engine, -1)) {
  }
  relay.Stop();
  return listening ? 0 : 1;
}
