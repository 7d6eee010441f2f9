#ifndef FIREBASE_UTIL_GZIP_H_
#define FIREBASE_UTIL_GZIP_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace firebase {

// Compresses `input` into a gzip stream: the fixed 10-byte header
// 1F 8B 08 00 00 00 00 00 02 FF, a raw deflate stream (default level,
// window bits 15, memory level 8) and the 8-byte trailer (CRC-32 and length
// modulo 2^32, little-endian). The stream must fit in `capacity` bytes;
// false (and `output` untouched) when it does not or zlib reports an error.
//
// Thread-safety: reentrant.
bool GzipCompress(std::string_view input, size_t capacity, std::string* output);

// As above with room for any input: length + length / 1000 + 40 bytes.
bool GzipCompress(std::string_view input, std::string* output);

}  // namespace firebase

#endif  // FIREBASE_UTIL_GZIP_H_
