#ifndef PLATFORM_FLUTTER_BYTE_BUFFER_STREAMS_H_
#define PLATFORM_FLUTTER_BYTE_BUFFER_STREAMS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/flutter/byte_streams.h"

namespace flutter {

// Reads a message held in memory (not owned). Reading past the end prints
// "Invalid read in StandardCodecByteStreamReader" on standard error and
// reads zeros: the value so read goes on through the codec's ordinary
// checks.
class ByteBufferStreamReader : public ByteStreamReader {
 public:
  ByteBufferStreamReader(const uint8_t* bytes, size_t size);

  uint8_t ReadByte() override;
  void ReadBytes(uint8_t* buffer, size_t length) override;
  void ReadAlignment(uint8_t alignment) override;
  size_t BytesRemaining() const override { return size_ - location_; }

 private:
  const uint8_t* bytes_;
  size_t size_;
  size_t location_ = 0;
};

// Appends a message to a vector (not owned); alignment is measured from the
// start of the vector.
class ByteBufferStreamWriter : public ByteStreamWriter {
 public:
  explicit ByteBufferStreamWriter(std::vector<uint8_t>* buffer);

  void WriteByte(uint8_t byte) override;
  void WriteBytes(const uint8_t* bytes, size_t length) override;
  void WriteAlignment(uint8_t alignment) override;

 private:
  std::vector<uint8_t>* buffer_;
};

}  // namespace flutter

#endif  // PLATFORM_FLUTTER_BYTE_BUFFER_STREAMS_H_
