#ifndef FIREBASE_REST_JSON_PLAIN_RUN_H_
#define FIREBASE_REST_JSON_PLAIN_RUN_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace firebase {
namespace rest {
namespace internal {

// True for a character that stands for itself inside a JSON string as
// this layer reads and writes them: printable 7-bit ASCII other than the
// quote and the backslash.
inline bool IsPlainJsonChar(unsigned char c) {
  return c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
}

// The length of the run of plain characters `text` starts with. Tokens
// run to a thousand characters or more, so eight are checked at a time:
// a word is all plain unless one of its bytes is below 0x20, is 0x7f or
// above, or is a quote or a backslash.
inline size_t PlainJsonRun(std::string_view text) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighs = 0x8080808080808080ULL;
  // Nonzero when some byte of `word` is zero (exact, as a yes or no).
  auto has_zero = [](uint64_t word) {
    return ((word - kOnes) & ~word & kHighs) != 0;
  };
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    bool special = (word & kHighs) != 0 ||                   // 0x80 and above
                   ((word - kOnes * 0x20) & kHighs) != 0 ||  // below 0x20
                   has_zero(word ^ (kOnes * 0x7f)) ||
                   has_zero(word ^ (kOnes * '"')) ||
                   has_zero(word ^ (kOnes * '\\'));
    if (special) break;
  }
  while (i < text.size() && IsPlainJsonChar(text[i])) ++i;
  return i;
}

}  // namespace internal
}  // namespace rest
}  // namespace firebase

#endif  // FIREBASE_REST_JSON_PLAIN_RUN_H_
