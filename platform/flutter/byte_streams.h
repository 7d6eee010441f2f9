#ifndef PLATFORM_FLUTTER_BYTE_STREAMS_H_
#define PLATFORM_FLUTTER_BYTE_STREAMS_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace flutter {

// The standard format is little-endian; values are copied as they lie in
// memory, which is right on every platform this builds for.
static_assert(std::endian::native == std::endian::little,
              "the codec copies little-endian values directly");

class StandardCodecSerializer;

// Bytes in, for the codec. Besides the read operations, a reader carries
// the decoding state that guards against hostile messages:
// - BytesRemaining(), so that a declared size can be checked against what
//   is left before anything is allocated;
// - the unreadable mark: a serializer calls MarkUnreadable() when the bytes
//   cannot be a message of its protocol (a record that cannot be built, a
//   size larger than the message); the codec then yields no value at all.
//
// Thread-safety: one reader per message, used by one thread.
class ByteStreamReader {
 public:
  ByteStreamReader() = default;
  virtual ~ByteStreamReader() = default;

  ByteStreamReader(const ByteStreamReader&) = delete;
  ByteStreamReader& operator=(const ByteStreamReader&) = delete;

  virtual uint8_t ReadByte() = 0;
  // Fills `buffer` with the next `length` bytes.
  virtual void ReadBytes(uint8_t* buffer, size_t length) = 0;
  // Skips to the next multiple of `alignment` from the start of the message.
  virtual void ReadAlignment(uint8_t alignment) = 0;
  virtual size_t BytesRemaining() const = 0;

  int32_t ReadInt32() { return ReadFixed<int32_t>(); }
  int64_t ReadInt64() { return ReadFixed<int64_t>(); }
  double ReadDouble() { return ReadFixed<double>(); }

  void MarkUnreadable() { unreadable_ = true; }
  bool unreadable() const { return unreadable_; }

 private:
  friend class StandardCodecSerializer;  // keeps the nesting depth

  template <typename T>
  T ReadFixed() {
    uint8_t bytes[sizeof(T)];
    ReadBytes(bytes, sizeof(T));
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
  }

  bool unreadable_ = false;
  int depth_ = 0;
};

// Bytes out, for the codec.
//
// Thread-safety: one writer per message, used by one thread.
class ByteStreamWriter {
 public:
  ByteStreamWriter() = default;
  virtual ~ByteStreamWriter() = default;

  ByteStreamWriter(const ByteStreamWriter&) = delete;
  ByteStreamWriter& operator=(const ByteStreamWriter&) = delete;

  virtual void WriteByte(uint8_t byte) = 0;
  virtual void WriteBytes(const uint8_t* bytes, size_t length) = 0;
  // Pads with zeros to the next multiple of `alignment` from the start of
  // the message.
  virtual void WriteAlignment(uint8_t alignment) = 0;

  void WriteInt32(int32_t value) { WriteFixed(value); }
  void WriteInt64(int64_t value) { WriteFixed(value); }
  void WriteDouble(double value) { WriteFixed(value); }

 private:
  template <typename T>
  void WriteFixed(T value) {
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    WriteBytes(bytes, sizeof(T));
  }
};

}  // namespace flutter

#endif  // PLATFORM_FLUTTER_BYTE_STREAMS_H_
