/*
 * Connects to the relay's local socket and speaks its frame protocol for a driver: calls,
 * subscriptions and responses to host messages. Incoming bytes collect in buffer_ and are decoded
 * into the pending_ queue by Fill. ReadFrame, WaitForAnswer and NextHostMessage all take from that
 * queue, so frames one of them passes over stay for the others. broken_ and refused_ record why
 * the stream ended, and ended() reports them.
 */
#include "interface/relay_client.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace relay {

namespace {

// How long a connection attempt rests while the relay's queue of
// connections is full.
constexpr auto kConnectPause = std::chrono::milliseconds(20);

}  // namespace

std::unique_ptr<Client> Client::Connect(const std::string& path,
                                        std::string* error,
                                        std::chrono::milliseconds timeout) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must also hold the terminating NUL, so a path exactly its size is refused.
  if (path.size() >= sizeof(address.sun_path)) {
    *error = "socket path too long: " + path;
    return nullptr;
  }
  // Copies size + 1 bytes so that the NUL comes along.
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    *error = std::string("cannot make a socket: ") + std::strerror(errno);
    return nullptr;
  }
  // Without blocking: a host that is stopped, or too busy to accept, has
  // its queue of connections full, and would keep a blocking connect
  // waiting for as long as it stays so.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) ==
        0) {
      break;
    }
    int failure = errno;
    if (failure == EINTR) continue;
    // On a Unix socket, EAGAIN means the listener's backlog is full; it is retried every
    // kConnectPause until the deadline, so a 1000 ms timeout allows at most about 50 attempts.
    if (failure == EAGAIN && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(kConnectPause);
      continue;
    }
    *error = failure == EAGAIN ? "the host at " + path +
                                     " takes no connections (is it stopped?)"
                               : "no host listens at " + path + " (" +
                                     std::strerror(failure) + ")";
    close(fd);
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
  // Calls wait for their answers with poll; writes may block.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // The constructor is reached only through Connect, once the peer has passed the user check.
  return std::unique_ptr<Client>(new Client(fd));
}

Client::~Client() { close(fd_); }

bool Client::Write(const std::vector<uint8_t>& bytes) {
  return WriteAll(fd_, bytes);
}

// Decodes what is already buffered before reading. Returns true as soon as at least one new frame
// is queued, and false on timeout, a broken stream or end of file. An error frame with id 0 is the
// relay's refusal or closing notice, kept in refused_.
bool Client::Fill(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Once the stream is broken, nothing more is decoded or read.
    if (!broken_.empty()) return false;
    size_t before = pending_.size();
    std::vector<Frame> frames;
    std::optional<std::string> error = Decode(&buffer_, &frames);
    for (Frame& frame : frames) {
      if (frame.kind == Kind::kError && frame.id == 0) {
        refused_.assign(frame.payload.begin(), frame.payload.end());
      }
      pending_.push_back(std::move(frame));
    }
    if (error) broken_ = *error;  // what came before it still counts
    // Frames decoded before a bad one are still delivered; the next call stops at the broken_
    // check.
    if (pending_.size() > before) return true;
    if (error) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fds{fd_, POLLIN, 0};
    int ready = poll(&fds, 1, static_cast<int>(left.count()));
    // A timeout or failed poll loops back, and the deadline check above ends the wait.
    if (ready <= 0) continue;
    uint8_t chunk[65536];
    ssize_t got = read(fd_, chunk, sizeof(chunk));
    if (got < 0 && errno == EINTR) continue;
    // A read of zero bytes is the relay hanging up.
    if (got <= 0) {
      broken_ = "the host closed the connection";
      return false;
    }
    buffer_.insert(buffer_.end(), chunk, chunk + got);
  }
}

std::optional<Frame> Client::ReadFrame(std::chrono::milliseconds timeout) {
  // Fill returns true only when pending_ grew, so front() exists here.
  if (pending_.empty() && !Fill(timeout)) return std::nullopt;
  Frame frame = std::move(pending_.front());
  pending_.pop_front();
  return frame;
}

// Reads on until the stream ends or stays silent for a second, so that a refusal sent just before
// the relay closed reaches refused_.
void Client::ReadToEnd() {
  while (Fill(std::chrono::seconds(1))) {
  }
}

std::string Client::ended() const {
  // A refusal from the relay explains the end better than the raw stream failure.
  return refused_.empty() ? broken_ : "relay: " + refused_;
}

// Reads until a reply or error carrying `id` arrives, or an id-0 error that ends every call.
// Frames passed over are set aside and put back afterwards.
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
    // An error of id 0 answers everything: the relay is closing.
    if ((frame->kind == Kind::kReply || frame->kind == Kind::kError) &&
        (frame->id == id || (frame->kind == Kind::kError && frame->id == 0))) {
      answer = std::move(frame);
      break;
    }
    aside.push_back(std::move(*frame));
  }
  // What was read past stays first in line, in order.
  for (auto it = aside.rbegin(); it != aside.rend(); ++it) {
    // Pushing to the front in reverse keeps their order: if A and B were set aside, B goes in
    // first, then A, giving A, B, then the frames already queued.
    pending_.push_front(std::move(*it));
  }
  if (!answer) {
    *error = broken_.empty() ? "no answer in time" : ended();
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
    // The write failed, so whatever the relay sent before closing is read to find the reason.
    ReadToEnd();
    *error = ended().empty() ? "the host closed the connection" : ended();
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
    ReadToEnd();
    *error = ended().empty() ? "the host closed the connection" : ended();
    return false;
  }
  return WaitForAnswer(id, timeout, error).has_value();
}

// Only host messages are taken here; replies stay queued for WaitForAnswer.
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
    // Reads more frames into the queue (or times out).
    if (!Fill(left)) return std::nullopt;
  }
}

// `id` is the one carried by the host message. For an id it does not await, the relay sends back
// an error frame, which lands in pending_.
bool Client::Respond(uint32_t id, const std::vector<uint8_t>& payload) {
  return Write(Encode(Frame{Kind::kResponse, id, "", payload}));
}

}  // namespace relay
