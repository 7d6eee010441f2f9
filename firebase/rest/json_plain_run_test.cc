#include "firebase/rest/json_plain_run.h"

#include <string>

#include "gtest/gtest.h"

namespace firebase {
namespace rest {
namespace internal {
namespace {

size_t ByteByByte(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsPlainJsonChar(text[i])) ++i;
  return i;
}

// Every byte value at every place of a text of 40 bytes (two blocks of
// sixteen, one word of eight, where both block scans are built in): the
// block-at-a-time scan must stop exactly where a byte-by-byte one does,
// also when several special bytes share a block.
TEST(PlainJsonRunTest, StopsWhereAByteByByteScanStops) {
  for (int value = 0; value < 256; ++value) {
    for (size_t at = 0; at < 40; ++at) {
      std::string text(40, 'a');
      text[at] = static_cast<char>(value);
      ASSERT_EQ(PlainJsonRun(text), ByteByByte(text))
          << "byte " << value << " at " << at;
      // A byte just above a special one: borrows must not hide it.
      if (at + 1 < text.size()) text[at + 1] = '\x1f';
      ASSERT_EQ(PlainJsonRun(text), ByteByByte(text))
          << "byte " << value << " at " << at << " before 0x1f";
    }
  }
  EXPECT_EQ(PlainJsonRun(""), 0u);
  EXPECT_EQ(PlainJsonRun(std::string(1000, '~')), 1000u);
  EXPECT_EQ(PlainJsonRun(std::string(1000, ' ') + "\""), 1000u);
}

}  // namespace
}  // namespace internal
}  // namespace rest
}  // namespace firebase
