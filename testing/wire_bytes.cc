/*
 * Builds standard-codec messages by hand. Each value starts with a type byte, fixed-width integers
 * follow in little-endian order, and strings, lists and maps carry a size prefix. Lists, maps and
 * records copy parts that are already encoded, in the order given, after their header.
 */
#include "testing/wire_bytes.h"

#include <cstdlib>

namespace firebase {
namespace test {
namespace wire {

namespace {

// A size below 254 takes one byte. Up to 0xffff it is marker 254 and then two little-endian bytes,
// so 300 becomes 254, 0x2c, 0x01. Larger sizes are marker 255 and then four bytes.
void AppendSize(size_t size, Bytes* bytes) {
  if (size < 254) {
    bytes->push_back(static_cast<uint8_t>(size));
  } else if (size <= 0xffff) {
    bytes->push_back(254);
    bytes->push_back(static_cast<uint8_t>(size));
    bytes->push_back(static_cast<uint8_t>(size >> 8));
  } else {
    bytes->push_back(255);
    for (int shift = 0; shift < 32; shift += 8) {
      bytes->push_back(static_cast<uint8_t>(size >> shift));
    }
  }
}

void AppendLittleEndian(uint64_t value, int size, Bytes* bytes) {
  for (int i = 0; i < size; ++i) {
    bytes->push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
}

Bytes Collection(uint8_t type, size_t size,
                 std::initializer_list<Bytes> parts) {
  Bytes bytes = {type};
  AppendSize(size, &bytes);
  for (const Bytes& part : parts)
    bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

}  // namespace

Bytes Null() { return {0}; }

Bytes Bool(bool value) { return {static_cast<uint8_t>(value ? 1 : 2)}; }

Bytes Int32(int32_t value) {
  Bytes bytes = {3};
  // The cast to uint32_t keeps the two's-complement bits, so -1 is written as ff ff ff ff.
  AppendLittleEndian(static_cast<uint32_t>(value), 4, &bytes);
  return bytes;
}

Bytes Int64(int64_t value) {
  Bytes bytes = {4};
  AppendLittleEndian(static_cast<uint64_t>(value), 8, &bytes);
  return bytes;
}

Bytes String(std::string_view text) {
  Bytes bytes = {7};
  AppendSize(text.size(), &bytes);
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

Bytes List(std::initializer_list<Bytes> items) {
  return Collection(12, items.size(), items);
}

Bytes Map(std::initializer_list<Bytes> keys_and_values) {
  if (keys_and_values.size() % 2 != 0) std::abort();  // a key without value
  // A map's size counts pairs, not parts: four parts give a size of 2.
  return Collection(13, keys_and_values.size() / 2, keys_and_values);
}

Bytes Record(uint8_t code, std::initializer_list<Bytes> fields) {
  Bytes bytes = {code};
  // The fields follow the code as a complete list, including its type byte and count.
  Bytes list = List(fields);
  bytes.insert(bytes.end(), list.begin(), list.end());
  return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes bytes;
  for (const Bytes& part : parts)
    bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

Bytes ErrorReply(std::string_view text) {
  // The three-item list holds the message text, the string "Error" and a null.
  return List({String(text), String("Error"), Null()});
}

Bytes VoidReply() { return List({Null()}); }

}  // namespace wire
}  // namespace test
}  // namespace firebase
