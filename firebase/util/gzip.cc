#include "firebase/util/gzip.h"

#include <zlib.h>

#include <cstdint>

namespace firebase {

namespace {

// Deflate, no flags, time 0, extra flags 2 (best compression), OS unknown.
constexpr unsigned char kHeader[] = {0x1f, 0x8b, 0x08, 0x00, 0x00,
                                     0x00, 0x00, 0x00, 0x02, 0xff};
constexpr size_t kHeaderSize = sizeof(kHeader);
constexpr size_t kTrailerSize = 8;
constexpr int kWindowBits = 15;
constexpr int kMemoryLevel = 8;

void PutLittleEndian32(uint32_t value, unsigned char* out) {
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

bool GzipCompress(std::string_view input, size_t capacity,
                  std::string* output) {
  if (output == nullptr || capacity <= kHeaderSize) return false;
  // zlib counts in uInt; larger inputs are not ours to compress in one call.
  if (input.size() > UINT32_MAX || capacity > UINT32_MAX) return false;

  std::string buffer(capacity, '\0');
  auto* out = reinterpret_cast<unsigned char*>(buffer.data());
  std::copy(kHeader, kHeader + kHeaderSize, out);

  z_stream stream = {};
  // Negative window bits: a raw stream, so that the gzip framing is ours.
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -kWindowBits,
                   kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
    return false;
  }
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = out + kHeaderSize;
  stream.avail_out = static_cast<uInt>(capacity - kHeaderSize);
  int result = deflate(&stream, Z_FINISH);
  size_t deflated = stream.total_out;
  deflateEnd(&stream);
  // Anything short of the end of the stream means the buffer was too small.
  if (result != Z_STREAM_END) return false;

  size_t used = kHeaderSize + deflated;
  if (capacity - used < kTrailerSize) return false;
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(input.data()),
              static_cast<uInt>(input.size()));
  PutLittleEndian32(static_cast<uint32_t>(crc), out + used);
  PutLittleEndian32(static_cast<uint32_t>(input.size()), out + used + 4);
  buffer.resize(used + kTrailerSize);
  *output = std::move(buffer);
  return true;
}

bool GzipCompress(std::string_view input, std::string* output) {
  return GzipCompress(input, input.size() + input.size() / 1000 + 40, output);
}

}  // namespace firebase
