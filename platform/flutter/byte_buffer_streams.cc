/*
 * Reads and writes codec bytes held in memory. The reader keeps location_ no greater than size_,
 * so BytesRemaining never wraps. A failed read prints a line and yields zeros; ReadBytes also
 * jumps to the end, so later reads fail too.
 */
#include "platform/flutter/byte_buffer_streams.h"

#include <cstring>
#include <iostream>

namespace flutter {

namespace {

void PrintInvalidRead() {
  std::cerr << "Invalid read in StandardCodecByteStreamReader" << std::endl;
}

}  // namespace

// A null buffer counts as empty whatever `size` says, so every read fails instead of touching it.
ByteBufferStreamReader::ByteBufferStreamReader(const uint8_t* bytes,
                                               size_t size)
    : bytes_(bytes), size_(bytes == nullptr ? 0 : size) {}

uint8_t ByteBufferStreamReader::ReadByte() {
  if (location_ >= size_) {
    PrintInvalidRead();
    return 0;
  }
  return bytes_[location_++];
}

void ByteBufferStreamReader::ReadBytes(uint8_t* buffer, size_t length) {
  // Compared against the remainder so location_ + length cannot overflow: size 10, location 8,
  // length 4 gives 4 > 2, so zeros and location 10.
  if (length > size_ - location_) {
    PrintInvalidRead();
    std::memset(buffer, 0, length);
    location_ = size_;
    return;
  }
  // Skipped for length 0, since bytes_ may be null.
  if (length > 0) std::memcpy(buffer, bytes_ + location_, length);
  location_ += length;
}

void ByteBufferStreamReader::ReadAlignment(uint8_t alignment) {
  if (alignment == 0) return;
  size_t mod = location_ % alignment;
  // Alignment 8 at location 13: mod is 5, so location becomes 16, then is clamped to size_ if the
  // message is shorter.
  if (mod != 0) location_ += alignment - mod;
  if (location_ > size_) location_ = size_;
}

ByteBufferStreamWriter::ByteBufferStreamWriter(std::vector<uint8_t>* buffer)
    : buffer_(buffer) {}

void ByteBufferStreamWriter::WriteByte(uint8_t byte) {
  buffer_->push_back(byte);
}

void ByteBufferStreamWriter::WriteBytes(const uint8_t* bytes, size_t length) {
  buffer_->insert(buffer_->end(), bytes, bytes + length);
}

void ByteBufferStreamWriter::WriteAlignment(uint8_t alignment) {
  if (alignment == 0) return;
  size_t mod = buffer_->size() % alignment;
  if (mod != 0) buffer_->insert(buffer_->end(), alignment - mod, 0);
}

}  // namespace flutter
