/*
 * Reads and writes EncodableValue trees in the standard message format. Each value is a type byte
 * from the Type enum followed by its payload, sizes use the compact encoding of ReadSize and
 * WriteSize, and doubles and typed arrays are preceded by alignment padding. ReadValue bounds
 * nesting depth, and ReadValueOfType checks every message-given count against the bytes left
 * through CanHold. Malformed input therefore marks the stream unreadable and yields null values
 * rather than large allocations. WriteValue dispatches on the variant's alternative with
 * std::visit and recurses into lists and maps.
 */
#include "platform/flutter/standard_codec_serializer.h"

#include <iostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace flutter {

namespace {

// The type bytes of the standard format.
enum Type : uint8_t {
  kNull = 0,
  kTrue = 1,
  kFalse = 2,
  kInt32 = 3,
  kInt64 = 4,
  kLargeInt = 5,  // hexadecimal text; read as a string, never written
  kFloat64 = 6,
  kString = 7,
  kUInt8List = 8,
  kInt32List = 9,
  kInt64List = 10,
  kFloat64List = 11,
  kList = 12,
  kMap = 13,
  kFloat32List = 14,
};

// Whether `count` items of at least `item_size` bytes can still follow;
// marks the stream unreadable when not. Guards every allocation sized by
// the message, so a message can never ask for more than it holds.
bool CanHold(ByteStreamReader* stream, size_t count, size_t item_size) {
  // count < 2^32 and item_size <= 8: the product cannot overflow 64 bits.
  if (static_cast<uint64_t>(count) * item_size > stream->BytesRemaining()) {
    // Example: a list claiming 1000 elements with 10 bytes left needs at least 1000 bytes, so the
    // stream is marked unreadable before any vector is reserved.
    stream->MarkUnreadable();
    return false;
  }
  return true;
}

template <typename T>
uint8_t AlignmentOf() {
  // Elements align to their own size: 4 for int32 and float, 8 for int64 and double, 1 for bytes.
  return sizeof(T) > 1 ? static_cast<uint8_t>(sizeof(T)) : 1;
}

template <typename T>
void WriteArray(const std::vector<T>& values, ByteStreamWriter* stream) {
  // Written after the size, matching read_array, which reads the size before the alignment.
  stream->WriteAlignment(AlignmentOf<T>());
  stream->WriteBytes(reinterpret_cast<const uint8_t*>(values.data()),
                     values.size() * sizeof(T));
}

}  // namespace

StandardCodecSerializer::StandardCodecSerializer() = default;

StandardCodecSerializer::~StandardCodecSerializer() = default;

const StandardCodecSerializer& StandardCodecSerializer::GetInstance() {
  // Never destroyed: channels may still decode while statics are torn down.
  static const StandardCodecSerializer* instance =
      new StandardCodecSerializer();
  return *instance;
}

EncodableValue StandardCodecSerializer::ReadValue(
    ByteStreamReader* stream) const {
  // Once unreadable, every further read yields null without touching the stream.
  if (stream->unreadable()) return EncodableValue();
  // The depth counter bounds recursion through nested lists and maps; reaching kMaxDepth marks the
  // stream unreadable instead of recursing further.
  if (stream->depth_ >= kMaxDepth) {
    stream->MarkUnreadable();
    return EncodableValue();
  }
  ++stream->depth_;
  uint8_t type = stream->ReadByte();
  EncodableValue value = ReadValueOfType(type, stream);
  // Decremented on the way out so sibling values start at the same depth.
  --stream->depth_;
  return value;
}

EncodableValue StandardCodecSerializer::ReadValueOfType(
    uint8_t type, ByteStreamReader* stream) const {
  // Typed arrays: the size, the alignment of their elements, the elements.
  auto read_array = [this, stream](auto element) -> EncodableValue {
    using T = decltype(element);
    // Example: an Int32List of three reads size 3, skips padding to a 4-byte boundary, checks that
    // 12 bytes remain, then copies them.
    size_t size = ReadSize(stream);
    stream->ReadAlignment(AlignmentOf<T>());
    if (!CanHold(stream, size, sizeof(T))) return EncodableValue();
    std::vector<T> values(size);
    stream->ReadBytes(reinterpret_cast<uint8_t*>(values.data()),
                      size * sizeof(T));
    return EncodableValue(std::move(values));
  };

  switch (type) {
    case kNull:
      return EncodableValue();
    case kTrue:
      return EncodableValue(true);
    case kFalse:
      return EncodableValue(false);
    case kInt32:
      // Integers carry no alignment padding, unlike doubles.
      return EncodableValue(stream->ReadInt32());
    case kInt64:
      return EncodableValue(stream->ReadInt64());
    case kFloat64:
      // The reader pads at the same point as WriteValue, so both sides agree on where the double
      // starts.
      stream->ReadAlignment(8);
      return EncodableValue(stream->ReadDouble());
    // Large integers arrive as text and come back as a string value.
    case kLargeInt:
    case kString: {
      size_t size = ReadSize(stream);
      if (!CanHold(stream, size, 1)) return EncodableValue();
      std::string text(size, '\0');
      stream->ReadBytes(reinterpret_cast<uint8_t*>(text.data()), size);
      return EncodableValue(std::move(text));
    }
    case kUInt8List:
      return read_array(uint8_t{});
    case kInt32List:
      return read_array(int32_t{});
    case kInt64List:
      return read_array(int64_t{});
    case kFloat64List:
      return read_array(double{});
    case kFloat32List:
      return read_array(float{});
    case kList: {
      size_t size = ReadSize(stream);
      // Every element takes at least its type byte.
      if (!CanHold(stream, size, 1)) return EncodableValue();
      EncodableList list;
      list.reserve(size);
      // The loop also stops once the stream turns unreadable, so a truncated message yields a
      // shorter list instead of many null reads.
      for (size_t i = 0; i < size && !stream->unreadable(); ++i) {
        list.push_back(ReadValue(stream));
      }
      return EncodableValue(std::move(list));
    }
    case kMap: {
      size_t size = ReadSize(stream);
      // Each entry needs at least two type bytes, one for the key and one for the value: a map of
      // 6 needs 12 bytes left.
      if (!CanHold(stream, size, 2)) return EncodableValue();
      EncodableMap map;
      for (size_t i = 0; i < size && !stream->unreadable(); ++i) {
        // The key is read into a local first because the order in which function arguments are
        // evaluated is unspecified; a duplicate key keeps its last value.
        EncodableValue key = ReadValue(stream);
        map.insert_or_assign(std::move(key), ReadValue(stream));
      }
      return EncodableValue(std::move(map));
    }
  }
  // An unknown type byte yields null.
  std::cerr << "Unknown type in StandardCodecSerializer::ReadValueOfType: "
            << static_cast<int>(type) << std::endl;
  return EncodableValue();
}

void StandardCodecSerializer::WriteValue(const EncodableValue& value,
                                         ByteStreamWriter* stream) const {
  // Visits the underlying std::variant, reached by casting to EncodableValue::super, so each
  // alternative picks its branch at compile time.
  std::visit(
      [this, stream](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          stream->WriteByte(kNull);
        } else if constexpr (std::is_same_v<T, bool>) {
          stream->WriteByte(v ? kTrue : kFalse);
        } else if constexpr (std::is_same_v<T, int32_t>) {
          stream->WriteByte(kInt32);
          stream->WriteInt32(v);
        } else if constexpr (std::is_same_v<T, int64_t>) {
          stream->WriteByte(kInt64);
          stream->WriteInt64(v);
        } else if constexpr (std::is_same_v<T, double>) {
          stream->WriteByte(kFloat64);
          stream->WriteAlignment(8);
          stream->WriteDouble(v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          stream->WriteByte(kString);
          WriteSize(v.size(), stream);
          stream->WriteBytes(reinterpret_cast<const uint8_t*>(v.data()),
                             v.size());
        } else if constexpr (std::is_same_v<T, EncodableList>) {
          stream->WriteByte(kList);
          WriteSize(v.size(), stream);
          // Each element is written with its own type byte, which is what lets ReadValue rebuild
          // the list.
          for (const EncodableValue& item : v) WriteValue(item, stream);
        } else if constexpr (std::is_same_v<T, EncodableMap>) {
          stream->WriteByte(kMap);
          WriteSize(v.size(), stream);
          for (const auto& [key, item] : v) {
            WriteValue(key, stream);
            WriteValue(item, stream);
          }
        } else if constexpr (std::is_same_v<T, CustomEncodableValue>) {
          // Custom values need a codec extension; here they become a null so the output still
          // decodes.
          std::cerr << "Unhandled custom type in "
                       "StandardCodecSerializer::WriteValue. Custom types "
                       "require codec extensions."
                    << std::endl;
          stream->WriteByte(kNull);
        } else {
          // The typed arrays.
          using E = typename T::value_type;
          // The remaining alternatives are the typed-array vectors; the tag follows the element
          // type, with float falling through to kFloat32List.
          Type tag = std::is_same_v<E, uint8_t>   ? kUInt8List
                     : std::is_same_v<E, int32_t> ? kInt32List
                     : std::is_same_v<E, int64_t> ? kInt64List
                     : std::is_same_v<E, double>  ? kFloat64List
                                                  : kFloat32List;
          stream->WriteByte(tag);
          WriteSize(v.size(), stream);
          WriteArray(v, stream);
        }
      },
      static_cast<const EncodableValue::super&>(value));
}

size_t StandardCodecSerializer::ReadSize(ByteStreamReader* stream) const {
  uint8_t byte = stream->ReadByte();
  // Example: a first byte of 254 followed by 0x2C 0x01 gives 0x012C, which is 300; a first byte
  // under 254 is the size itself.
  if (byte < 254) return byte;
  if (byte == 254) {
    uint8_t bytes[2];
    stream->ReadBytes(bytes, 2);
    return static_cast<size_t>(bytes[0]) | static_cast<size_t>(bytes[1]) << 8;
  }
  // A first byte of 255 means four little-endian bytes follow.
  uint8_t bytes[4];
  stream->ReadBytes(bytes, 4);
  return static_cast<size_t>(bytes[0]) | static_cast<size_t>(bytes[1]) << 8 |
         static_cast<size_t>(bytes[2]) << 16 |
         static_cast<size_t>(bytes[3]) << 24;
}

void StandardCodecSerializer::WriteSize(size_t size,
                                        ByteStreamWriter* stream) const {
  // Mirrors ReadSize: 300 writes 254 then 0x2C 0x01, and 70000 (0x11170) writes 255 then 0x70 0x11
  // 0x01 0x00.
  if (size < 254) {
    stream->WriteByte(static_cast<uint8_t>(size));
  } else if (size <= 0xffff) {
    stream->WriteByte(254);
    uint8_t bytes[2] = {static_cast<uint8_t>(size),
                        static_cast<uint8_t>(size >> 8)};
    stream->WriteBytes(bytes, 2);
  } else {
    stream->WriteByte(255);
    uint8_t bytes[4] = {
        static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
        static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24)};
    stream->WriteBytes(bytes, 4);
  }
}

}  // namespace flutter
