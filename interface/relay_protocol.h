#ifndef INTERFACE_RELAY_PROTOCOL_H_
#define INTERFACE_RELAY_PROTOCOL_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The frames that the relay interface program and its driver exchange over
// a local stream socket (described in the README). Every integer is
// little-endian:
//
//   u32 size      of the rest of the frame, at most kMaxFrameSize
//   u8  kind      Kind below
//   u32 id        pairs a message with its answer; 0: no answer wanted
//   u16 length    of the channel name
//   ... channel   UTF-8, `length` bytes
//   ... payload   the rest: the message's bytes (standard codec)
//
// Thread-safety: plain functions and values.
namespace relay {

enum class Kind : uint8_t {
  kMessage = 1,      // driver → host: send `payload` on `channel`
  kReply = 2,        // host → driver: the answer to message `id`
  kHostMessage = 3,  // host → driver: the host sent this on `channel`
  kResponse = 4,     // driver → host: the answer to host message `id`
  kSubscribe = 5,    // driver → host: pass on what the host sends on
                     // `channel`; answered by a reply of the same id
  kError = 6,        // host → driver: `payload` is a text saying what was
                     // wrong with a frame
};

constexpr uint32_t kMaxFrameSize = 16u << 20;

// The relay serves at most this many drivers at once. A newcomer past
// that takes the place of a driver that has sat idle for a while, or else
// gets an error frame and is closed.
constexpr int kMaxPeers = 64;

// What one driver may have the host at work on at a time: messages it
// sent whose answers have not come back yet, and their bytes. Past either
// the relay reads no more of that driver until answers come; a single
// message larger than the bytes' bound goes alone.
constexpr size_t kMaxRequestsInFlight = 64;
constexpr size_t kMaxBytesInFlight = size_t{1} << 20;

struct Frame {
  Kind kind = Kind::kMessage;
  uint32_t id = 0;
  std::string channel;
  std::vector<uint8_t> payload;
};

std::vector<uint8_t> Encode(const Frame& frame);

// Reads the frame at the front of the `size` bytes at `data` into `frame`
// and sets `*used` to its length; `*used` is 0 while the frame is not
// complete yet. Answers an error text when the bytes are not frames; the
// connection cannot be read any further then.
std::optional<std::string> DecodeFrame(const uint8_t* data, size_t size,
                                       Frame* frame, size_t* used);

// Takes the frames complete in `buffer` off its front (DecodeFrame until
// one is incomplete). Answers an error text (and stops) when the bytes are
// not frames.
std::optional<std::string> Decode(std::vector<uint8_t>* buffer,
                                  std::vector<Frame>* frames);

// Why the relay cannot pass on a message or subscription on `channel`, or
// nothing when it can. The engine takes channel names as C strings: a NUL
// would cut the name short.
std::optional<std::string> ChannelNameError(const std::string& channel);

// Where the relay listens unless told otherwise: "relay.sock" in the
// user's private runtime folder (headless::RuntimeDirectory, the folder of
// the host's lock and window). Empty, with `error` set, when there is no
// such folder.
std::string DefaultSocketPath(std::string* error);

// Whether the process at the other end of the local socket `fd` runs as
// this process's user: the relay and its drivers talk to no one else.
bool PeerIsThisUser(int fd);

// Writes all of `bytes` to `fd`. False on failure.
bool WriteAll(int fd, const std::vector<uint8_t>& bytes);

}  // namespace relay

#endif  // INTERFACE_RELAY_PROTOCOL_H_
