// The bytes a driver sends the relay, read as the relay reads them: frame
// by frame from a stream that arrives in pieces (the first byte picks
// their size). However the bytes arrive, the same frames come out, in
// order, and the same verdict on what follows them; every frame read
// encodes back to the bytes it came from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "interface/relay_protocol.h"

namespace {

bool Same(const relay::Frame& a, const relay::Frame& b) {
  return a.kind == b.kind && a.id == b.id && a.channel == b.channel &&
         a.payload == b.payload;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = data[0] % 64 + 1;
  const std::vector<uint8_t> stream(data + 1, data + size);

  // All at once.
  std::vector<uint8_t> whole = stream;
  std::vector<relay::Frame> frames;
  std::optional<std::string> error = relay::Decode(&whole, &frames);

  // In pieces, one frame at a time, as a connection takes them.
  std::vector<uint8_t> buffer;
  size_t start = 0;
  std::vector<relay::Frame> taken;
  std::optional<std::string> verdict;
  for (size_t at = 0; at < stream.size() && !verdict; at += piece) {
    size_t end = std::min(stream.size(), at + piece);
    buffer.insert(buffer.end(), stream.begin() + at, stream.begin() + end);
    for (;;) {
      relay::Frame frame;
      size_t used = 0;
      verdict = relay::DecodeFrame(buffer.data() + start, buffer.size() - start,
                                   &frame, &used);
      if (verdict || used == 0) break;
      if (used > buffer.size() - start) std::abort();
      if (relay::Encode(frame) !=
          std::vector<uint8_t>(buffer.begin() + start,
                               buffer.begin() + start + used)) {
        std::abort();
      }
      if (relay::ChannelNameError(frame.channel).has_value() !=
          (frame.channel.find('\0') != std::string::npos)) {
        std::abort();
      }
      taken.push_back(std::move(frame));
      start += used;
    }
  }
  if (error.has_value() != verdict.has_value()) std::abort();
  if (taken.size() != frames.size()) std::abort();
  for (size_t i = 0; i < frames.size(); ++i) {
    if (!Same(frames[i], taken[i])) std::abort();
  }
  // Without an error, what is left is the start of a frame still to come.
  if (!error &&
      whole != std::vector<uint8_t>(buffer.begin() + start, buffer.end())) {
    std::abort();
  }
  return 0;
}
