#include "testing/gunzip.h"

#include <zlib.h>

namespace firebase {
namespace test {

bool Gunzip(const std::string& data, std::string* output) {
  z_stream stream = {};
  // 16 + window bits: expect the gzip header and trailer.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return false;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  std::string out;
  char chunk[4096];
  int result = Z_OK;
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = sizeof(chunk);
    result = inflate(&stream, Z_FINISH);
    out.append(chunk, sizeof(chunk) - stream.avail_out);
    // Z_BUF_ERROR with room left means the input ended early.
    if (result == Z_BUF_ERROR && stream.avail_out == 0) result = Z_OK;
  }
  const bool complete = result == Z_STREAM_END && stream.avail_in == 0;
  inflateEnd(&stream);
  if (complete) *output = std::move(out);
  return complete;
}

}  // namespace test
}  // namespace firebase
