#ifndef PLATFORM_FLUTTER_STANDARD_CODEC_SERIALIZER_H_
#define PLATFORM_FLUTTER_STANDARD_CODEC_SERIALIZER_H_

#include <cstddef>
#include <cstdint>

#include "platform/flutter/byte_streams.h"
#include "platform/flutter/encodable_value.h"

namespace flutter {

// Reads and writes EncodableValues in the engine's standard message format:
// a type byte, then the value; sizes in one byte below 254, else 254 and a
// uint16, else 255 and a uint32; everything little-endian; a double and the
// elements of double and int64 arrays aligned to 8 bytes, of int32 and
// float arrays to 4, from the start of the message.
//
// A protocol with records of its own derives from this class: it claims
// type codes from 128 up in ReadValueOfType and writes its custom values in
// WriteValue, handing everything else to this class. A record that cannot
// be built from the bytes should MarkUnreadable() the stream.
//
// Hostile messages cannot make a read run away: a declared size larger than
// the bytes left, or values nested deeper than kMaxDepth, mark the message
// unreadable (and the message codec yields no value).
//
// Thread-safety: stateless and const; one instance may serve any number of
// threads.
class StandardCodecSerializer {
 public:
  // The deepest a value may sit: the top-level value is at depth 1, the
  // elements of a top-level list at depth 2, and so on.
  static constexpr int kMaxDepth = 256;

  virtual ~StandardCodecSerializer();

  StandardCodecSerializer(const StandardCodecSerializer&) = delete;
  StandardCodecSerializer& operator=(const StandardCodecSerializer&) = delete;

  // The serializer of the plain standard format.
  static const StandardCodecSerializer& GetInstance();

  // Reads the type byte and the value after it. Returns null, and reads
  // nothing, once the stream is unreadable.
  EncodableValue ReadValue(ByteStreamReader* stream) const;

  // Writes the type byte and the value. A custom value that no derived
  // serializer wrote is reported on standard error and written as null, so
  // the rest of the message stays readable.
  virtual void WriteValue(const EncodableValue& value,
                          ByteStreamWriter* stream) const;

 protected:
  StandardCodecSerializer();

  // Reads the value of the given type byte. An unknown type is reported on
  // standard error and read as null.
  virtual EncodableValue ReadValueOfType(uint8_t type,
                                         ByteStreamReader* stream) const;

  size_t ReadSize(ByteStreamReader* stream) const;
  void WriteSize(size_t size, ByteStreamWriter* stream) const;
};

}  // namespace flutter

#endif  // PLATFORM_FLUTTER_STANDARD_CODEC_SERIALIZER_H_
