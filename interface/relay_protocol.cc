/*
 * Encodes and decodes the relay's length-prefixed frames, and holds helpers the relay and its
 * drivers share: the default socket path, a check of the peer's user, and a blocking write of a
 * whole buffer. Decode repeats DecodeFrame over a buffer until a frame is incomplete.
 */
#include "interface/relay_protocol.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/engine/runtime_directory.h"

namespace relay {

namespace {

// Little-endian: Put(out, 0x0107, 4) appends 07 01 00 00, and Get reads those bytes back as
// 0x0107.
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
  // The size field counts everything after itself: channel "ab" with a 3-byte payload gives 7 + 2
  // + 3 = 12, or 16 bytes in all.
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

std::optional<std::string> DecodeFrame(const uint8_t* data, size_t size,
                                       Frame* frame, size_t* used) {
  *used = 0;
  if (size < 4) return std::nullopt;
  uint32_t length = static_cast<uint32_t>(Get(data, 4));
  // Lengths are checked before completeness, so a bad size is refused as soon as its 4 bytes
  // arrive.
  if (length > kMaxFrameSize) return "frame larger than 16 MiB";
  if (length < kFixed) return "frame shorter than its fixed fields";
  if (size - 4 < length) return std::nullopt;
  // The channel length follows the size, kind and id fields and must fit past the fixed fields: a
  // frame of size 7 has room for none, so a length of 9 is refused.
  size_t channel_length = Get(data + 9, 2);
  if (channel_length > length - kFixed) return "channel name past the frame";
  frame->kind = static_cast<Kind>(data[4]);
  frame->id = static_cast<uint32_t>(Get(data + 5, 4));
  const uint8_t* channel = data + 4 + kFixed;
  frame->channel.assign(channel, channel + channel_length);
  frame->payload.assign(channel + channel_length, data + 4 + length);
  *used = 4 + length;
  return std::nullopt;
}

std::optional<std::string> Decode(std::vector<uint8_t>* buffer,
                                  std::vector<Frame>* frames) {
  size_t offset = 0;
  std::optional<std::string> error;
  for (;;) {
    Frame frame;
    size_t used = 0;
    error = DecodeFrame(buffer->data() + offset, buffer->size() - offset,
                        &frame, &used);
    if (error || used == 0) break;
    frames->push_back(std::move(frame));
    offset += used;
  }
  // On an error the frames before the bad one are already appended, and buffer is left as it was.
  if (error) return error;
  buffer->erase(buffer->begin(), buffer->begin() + offset);
  return std::nullopt;
}

std::optional<std::string> ChannelNameError(const std::string& channel) {
  if (channel.find('\0') != std::string::npos) {
    return "channel name holds a NUL byte";
  }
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
    // A send of 0 bytes counts as failure, so the loop cannot spin; MSG_NOSIGNAL makes a closed
    // peer an error rather than a signal.
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace relay
