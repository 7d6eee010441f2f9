#ifndef TESTING_WIRE_BYTES_H_
#define TESTING_WIRE_BYTES_H_

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace firebase {
namespace test {

// Standard-format messages written out by hand, byte by byte, the way the
// interface code sends them: golden requests and replies that do not
// depend on the codec under test. Only the types without alignment are
// here, which is all that requests and replies of the bridges use.
namespace wire {

using Bytes = std::vector<uint8_t>;

Bytes Null();
Bytes Bool(bool value);
Bytes Int32(int32_t value);
Bytes Int64(int64_t value);
Bytes String(std::string_view text);
// A list of values, each already in bytes.
Bytes List(std::initializer_list<Bytes> items);
// A map of keys and values, in the order given: {k1, v1, k2, v2, ...}.
Bytes Map(std::initializer_list<Bytes> keys_and_values);
// A program record: its code, then its field list.
Bytes Record(uint8_t code, std::initializer_list<Bytes> fields);
// Parts laid end to end.
Bytes Concat(std::initializer_list<Bytes> parts);

// The reply forms of the bridges.
Bytes ErrorReply(std::string_view text);  // [text, "Error", null]
Bytes VoidReply();                        // [null]

}  // namespace wire
}  // namespace test
}  // namespace firebase

#endif  // TESTING_WIRE_BYTES_H_
