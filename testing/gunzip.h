#ifndef TESTING_GUNZIP_H_
#define TESTING_GUNZIP_H_

#include <string>

namespace firebase {
namespace test {

// Inflates a gzip stream with zlib's own reader, which checks the header,
// the CRC-32 and the length. False when the stream is not valid gzip.
//
// Thread-safety: reentrant.
bool Gunzip(const std::string& data, std::string* output);

}  // namespace test
}  // namespace firebase

#endif  // TESTING_GUNZIP_H_
