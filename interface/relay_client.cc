#include "interface/relay_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace relay {

std::unique_ptr<Client> Client::Connect(const std::string& path,
                                        std::string* error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) {
    *error = "socket path too long: " + path;
    return nullptr;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address),
                        sizeof(address)) != 0) {
    *error = "no host listens at " + path + " (" + std::strerror(errno) + ")";
    if (fd >= 0) close(fd);
    return nullptr;
  }
  // The host gets passwords and tokens through this socket: whoever made
  // it must be this user, not someone who took the path first.
  if (!PeerIsThisUser(fd)) {
    *error =
        "the socket at " + path + " belongs to another user; not talking to it";
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<Client>(new Client(fd));
}

Client::~Client() { close(fd_); }

bool Client::Write(const std::vector<uint8_t>& bytes) {
  return WriteAll(fd_, bytes);
}

std::optional<Frame> Client::ReadFrame(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (!pending_.empty()) {
      Frame frame = std::move(pending_.front());
      pending_.pop_front();
      return frame;
    }
    if (!broken_.empty()) return std::nullopt;
    std::vector<Frame> frames;
    if (auto error = Decode(&buffer_, &frames)) {
      broken_ = *error;
      return std::nullopt;
    }
    if (!frames.empty()) {
      for (Frame& frame : frames) pending_.push_back(std::move(frame));
      continue;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd fds{fd_, POLLIN, 0};
    int ready = poll(&fds, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    uint8_t chunk[65536];
    ssize_t got = read(fd_, chunk, sizeof(chunk));
    if (got <= 0) {
      broken_ = "the host closed the connection";
      return std::nullopt;
    }
    buffer_.insert(buffer_.end(), chunk, chunk + got);
  }
}

std::optional<Frame> Client::WaitForAnswer(uint32_t id,
                                           std::chrono::milliseconds timeout,
                                           std::string* error) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::deque<Frame> aside;
  std::optional<Frame> answer;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    std::optional<Frame> frame =
        ReadFrame(std::max(left, std::chrono::milliseconds(0)));
    if (!frame) break;
    if ((frame->kind == Kind::kReply || frame->kind == Kind::kError) &&
        frame->id == id) {
      answer = std::move(frame);
      break;
    }
    aside.push_back(std::move(*frame));
  }
  // What was read past stays first in line, in order.
  for (auto it = aside.rbegin(); it != aside.rend(); ++it) {
    pending_.push_front(std::move(*it));
  }
  if (!answer) {
    *error = broken_.empty() ? "no answer in time" : broken_;
    return std::nullopt;
  }
  if (answer->kind == Kind::kError) {
    *error =
        "relay: " + std::string(answer->payload.begin(), answer->payload.end());
    return std::nullopt;
  }
  return answer;
}

std::optional<std::vector<uint8_t>> Client::Call(
    const std::string& channel, const std::vector<uint8_t>& payload,
    std::chrono::milliseconds timeout, std::string* error) {
  uint32_t id = next_id_++;
  if (!Write(Encode(Frame{Kind::kMessage, id, channel, payload}))) {
    *error = "the host closed the connection";
    return std::nullopt;
  }
  auto answer = WaitForAnswer(id, timeout, error);
  if (!answer) return std::nullopt;
  return std::move(answer->payload);
}

bool Client::Subscribe(const std::string& channel,
                       std::chrono::milliseconds timeout, std::string* error) {
  uint32_t id = next_id_++;
  if (!Write(Encode(Frame{Kind::kSubscribe, id, channel, {}}))) {
    *error = "the host closed the connection";
    return false;
  }
  return WaitForAnswer(id, timeout, error).has_value();
}

std::optional<Frame> Client::NextHostMessage(
    std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
      if (it->kind == Kind::kHostMessage) {
        Frame frame = std::move(*it);
        pending_.erase(it);
        return frame;
      }
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    // Reads one more frame into the queue (or times out).
    std::optional<Frame> frame = ReadFrame(left);
    if (!frame) return std::nullopt;
    pending_.push_back(std::move(*frame));
  }
}

bool Client::Respond(uint32_t id, const std::vector<uint8_t>& payload) {
  return Write(Encode(Frame{Kind::kResponse, id, "", payload}));
}

}  // namespace relay
