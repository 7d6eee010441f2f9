// The relay interface program: lets an outside process play the interface
// code. It listens on a local socket (the entry-point argument
// "--relay-socket=<path>", else $MARROWSTANZA_RELAY_SOCKET, else
// relay::DefaultSocketPath()), accepts connections of the same user only,
// and carries frames (relay_protocol.h) between them and the engine: each
// message is sent on its channel and its answer framed back; what the host
// sends on a subscribed channel is passed to the subscribers.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "interface/relay_listener.h"
#include "interface/relay_protocol.h"
#include "platform/engine/marrowstanza_interface.h"

namespace {

using relay::Frame;
using relay::Kind;

struct Connection {
  explicit Connection(int fd) : fd(fd) {}
  ~Connection() { close(fd); }

  bool Write(const Frame& frame) {
    std::lock_guard<std::mutex> lock(write_mutex);
    return relay::WriteAll(fd, relay::Encode(frame));
  }

  const int fd;
  std::mutex write_mutex;
  std::vector<uint8_t> buffer;  // the I/O thread's
};

class Relay {
 public:
  explicit Relay(const MarrowstanzaInterfaceApi* api) : api_(api) {}

  bool Listen(const std::string& path);
  void Start() {
    io_ = std::thread([this] { Serve(); });
  }
  void Stop();
  void Show(const std::string& line) {
    api_->show_text(api_->engine, line.c_str());
  }

 private:
  struct PendingAnswer {
    Relay* relay;
    std::weak_ptr<Connection> connection;
    uint32_t id;
  };
  struct HostMessage {
    MarrowstanzaResponse* response;
    std::weak_ptr<Connection> connection;
  };

  void Serve();
  void Accept();
  void Read(const std::shared_ptr<Connection>& connection);
  void Handle(const std::shared_ptr<Connection>& connection, Frame frame);
  void Drop(const std::shared_ptr<Connection>& connection);

  static void OnReply(const uint8_t* data, size_t size, void* user_data);
  static void OnHostMessage(const char* channel, const uint8_t* data,
                            size_t size, MarrowstanzaResponse* response,
                            void* user_data);

  const MarrowstanzaInterfaceApi* api_;
  std::unique_ptr<relay::Listener> listener_;
  int wake_[2] = {-1, -1};
  std::thread io_;

  // Guards what follows; the UI thread and the I/O thread share it.
  std::mutex mutex_;
  std::vector<std::shared_ptr<Connection>> connections_;
  std::map<std::string, std::vector<std::weak_ptr<Connection>>> subscribers_;
  std::set<std::string> bound_;
  uint32_t next_host_id_ = 1;
  std::map<uint32_t, HostMessage> host_messages_;
};

bool SameUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof(peer);
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
         peer.uid == getuid();
}

bool Relay::Listen(const std::string& path) {
  std::string error;
  listener_ = relay::Listener::Open(path, &error);
  if (!listener_) {
    Show("relay: cannot listen on " + path + ": " + error);
    return false;
  }
  if (pipe2(wake_, O_CLOEXEC) != 0) {
    Show("relay: cannot listen on " + path + ": " + std::strerror(errno));
    listener_.reset();
    return false;
  }
  Show("relay: listening on " + path);
  return true;
}

void Relay::Stop() {
  char byte = 0;
  [[maybe_unused]] ssize_t ignored = write(wake_[1], &byte, 1);
  if (io_.joinable()) io_.join();
  std::map<uint32_t, HostMessage> unanswered;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    connections_.clear();
    unanswered.swap(host_messages_);
  }
  for (auto& [id, message] : unanswered) {
    api_->respond(api_->engine, message.response, nullptr, 0);
  }
  listener_.reset();
  for (int fd : wake_) {
    if (fd >= 0) close(fd);
  }
}

void Relay::Serve() {
  for (;;) {
    std::vector<std::shared_ptr<Connection>> connections;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      connections = connections_;
    }
    std::vector<pollfd> fds = {{wake_[0], POLLIN, 0},
                               {listener_->fd(), POLLIN, 0}};
    for (const auto& connection : connections) {
      fds.push_back({connection->fd, POLLIN, 0});
    }
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents) return;
    if (fds[1].revents & POLLIN) Accept();
    for (size_t i = 2; i < fds.size(); ++i) {
      if (fds[i].revents) Read(connections[i - 2]);
    }
  }
}

void Relay::Accept() {
  int fd = accept4(listener_->fd(), nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  if (!SameUser(fd)) {  // only the user's own programs may drive the host
    close(fd);
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  connections_.push_back(std::make_shared<Connection>(fd));
}

void Relay::Read(const std::shared_ptr<Connection>& connection) {
  uint8_t chunk[65536];
  ssize_t got = read(connection->fd, chunk, sizeof(chunk));
  if (got < 0 && errno == EINTR) return;
  if (got <= 0) {
    Drop(connection);
    return;
  }
  connection->buffer.insert(connection->buffer.end(), chunk, chunk + got);
  std::vector<Frame> frames;
  std::optional<std::string> error =
      relay::Decode(&connection->buffer, &frames);
  for (Frame& frame : frames) Handle(connection, std::move(frame));
  if (error) {
    Frame reply{Kind::kError, 0, "", {}};
    reply.payload.assign(error->begin(), error->end());
    connection->Write(reply);
    Drop(connection);  // the stream cannot be followed any further
  }
}

void Relay::Handle(const std::shared_ptr<Connection>& connection, Frame frame) {
  switch (frame.kind) {
    case Kind::kMessage: {
      MarrowstanzaReplyCallback callback = nullptr;
      PendingAnswer* pending = nullptr;
      if (frame.id != 0) {
        pending = new PendingAnswer{this, connection, frame.id};
        callback = &OnReply;
      }
      if (!api_->send(api_->engine, frame.channel.c_str(), frame.payload.data(),
                      frame.payload.size(), callback, pending)) {
        delete pending;  // shutting down
      }
      return;
    }
    case Kind::kSubscribe: {
      bool bind = false;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        subscribers_[frame.channel].push_back(connection);
        bind = bound_.insert(frame.channel).second;
      }
      if (bind) {
        api_->set_message_handler(api_->engine, frame.channel.c_str(),
                                  &OnHostMessage, this);
      }
      connection->Write(Frame{Kind::kReply, frame.id, frame.channel, {}});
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
      std::string text =
          "no host message awaits answer " + std::to_string(frame.id);
      Frame error{Kind::kError, frame.id, frame.channel, {}};
      error.payload.assign(text.begin(), text.end());
      connection->Write(error);
      return;
    }
    default: {
      std::string text =
          "unknown frame kind " + std::to_string(static_cast<int>(frame.kind));
      Frame error{Kind::kError, frame.id, frame.channel, {}};
      error.payload.assign(text.begin(), text.end());
      connection->Write(error);
      return;
    }
  }
}

void Relay::Drop(const std::shared_ptr<Connection>& connection) {
  std::vector<MarrowstanzaResponse*> unanswered;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase(connections_, connection);
    for (auto& [channel, list] : subscribers_) {
      std::erase_if(list, [&](const std::weak_ptr<Connection>& weak) {
        auto strong = weak.lock();
        return !strong || strong == connection;
      });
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

void Relay::OnReply(const uint8_t* data, size_t size, void* user_data) {
  std::unique_ptr<PendingAnswer> pending(
      static_cast<PendingAnswer*>(user_data));
  std::shared_ptr<Connection> connection = pending->connection.lock();
  if (!connection) return;  // the driver left
  Frame reply{Kind::kReply, pending->id, "", {}};
  if (size > 0) reply.payload.assign(data, data + size);
  connection->Write(reply);
}

void Relay::OnHostMessage(const char* channel, const uint8_t* data, size_t size,
                          MarrowstanzaResponse* response, void* user_data) {
  auto* self = static_cast<Relay*>(user_data);
  std::vector<std::shared_ptr<Connection>> targets;
  uint32_t id = 0;
  {
    std::lock_guard<std::mutex> lock(self->mutex_);
    for (auto& weak : self->subscribers_[channel]) {
      if (auto strong = weak.lock()) targets.push_back(strong);
    }
    if (!targets.empty() && response != nullptr) {
      // The first subscriber answers; the others only see the message.
      id = self->next_host_id_++;
      if (id == 0) id = self->next_host_id_++;
      self->host_messages_[id] = HostMessage{response, targets.front()};
    }
  }
  if (targets.empty()) {
    if (response != nullptr) {
      self->api_->respond(self->api_->engine, response, nullptr, 0);
    }
    return;
  }
  Frame frame{Kind::kHostMessage, id, channel, {}};
  if (size > 0) frame.payload.assign(data, data + size);
  for (const auto& target : targets) {
    target->Write(frame);
    frame.id = 0;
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
  if (path.empty()) relay.Show("relay: cannot listen: " + error);
  if (path.empty() || !relay.Listen(path)) {
    relay.Stop();
    while (api->run_tasks(api->engine, -1)) {
    }
    return 1;
  }
  relay.Start();
  while (api->run_tasks(api->engine, -1)) {
  }
  relay.Stop();
  return 0;
}
