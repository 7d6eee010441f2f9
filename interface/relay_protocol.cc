#include "interface/relay_protocol.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/engine/runtime_directory.h"

namespace relay {

namespace {

void Put(std::vector<uint8_t>* out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back((value >> (8 * i)) & 0xff);
}

uint64_t Get(const uint8_t* in, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= uint64_t{in[i]} << (8 * i);
  return value;
}

constexpr size_t kFixed = 1 + 4 + 2;  // kind, id, channel length

}  // namespace

std::vector<uint8_t> Encode(const Frame& frame) {
  std::vector<uint8_t> out;
  size_t size = kFixed + frame.channel.size() + frame.payload.size();
  out.reserve(4 + size);
  Put(&out, size, 4);
  Put(&out, static_cast<uint8_t>(frame.kind), 1);
  Put(&out, frame.id, 4);
  Put(&out, frame.channel.size(), 2);
  out.insert(out.end(), frame.channel.begin(), frame.channel.end());
  out.insert(out.end(), frame.payload.begin(), frame.payload.end());
  return out;
}

std::optional<std::string> Decode(std::vector<uint8_t>* buffer,
                                  std::vector<Frame>* frames) {
  size_t offset = 0;
  while (buffer->size() - offset >= 4) {
    const uint8_t* at = buffer->data() + offset;
    uint32_t size = static_cast<uint32_t>(Get(at, 4));
    if (size > kMaxFrameSize) return "frame larger than 16 MiB";
    if (size < kFixed) return "frame shorter than its fixed fields";
    if (buffer->size() - offset - 4 < size) break;
    Frame frame;
    frame.kind = static_cast<Kind>(at[4]);
    frame.id = static_cast<uint32_t>(Get(at + 5, 4));
    size_t channel_length = Get(at + 9, 2);
    if (channel_length > size - kFixed) return "channel name past the frame";
    const uint8_t* channel = at + 4 + kFixed;
    frame.channel.assign(channel, channel + channel_length);
    frame.payload.assign(channel + channel_length, at + 4 + size);
    frames->push_back(std::move(frame));
    offset += 4 + size;
  }
  buffer->erase(buffer->begin(), buffer->begin() + offset);
  return std::nullopt;
}

std::string DefaultSocketPath(std::string* error) {
  std::string dir = headless::RuntimeDirectory(error);
  return dir.empty() ? "" : dir + "/relay.sock";
}

bool PeerIsThisUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof(peer);
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
         peer.uid == getuid();
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n =
        send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace relay
