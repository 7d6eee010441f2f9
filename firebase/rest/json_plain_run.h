#ifndef FIREBASE_REST_JSON_PLAIN_RUN_H_
#define FIREBASE_REST_JSON_PLAIN_RUN_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// run to a thousand characters or more, so sixteen are checked at a time
// where the processor has SSE2 (every x86-64 one), else eight: a block is
// all plain unless one of its bytes is below 0x20, is 0x7f or above, or is
// a quote or a backslash.
inline size_t PlainJsonRun(std::string_view text) {
  size_t i = 0;
#if defined(__SSE2__)
  // As signed bytes, 0x80 and above are negative, so one comparison finds
  // them and the control characters together.
  const __m128i space = _mm_set1_epi8(0x20);
  const __m128i del = _mm_set1_epi8(0x7f);
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  for (; i + 16 <= text.size(); i += 16) {
    __m128i block = _mm_loadu_si128(
        reinterpret_cast<const __m128i*>(text.data() + i));
    __m128i special = _mm_or_si128(
        _mm_or_si128(_mm_cmplt_epi8(block, space), _mm_cmpeq_epi8(block, del)),
        _mm_or_si128(_mm_cmpeq_epi8(block, quote),
                     _mm_cmpeq_epi8(block, backslash)));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(special));
    if (mask != 0) return i + std::countr_zero(mask);
  }
#endif
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighs = 0x8080808080808080ULL;
  // Nonzero when some byte of `word` is zero (exact, as a yes or no).
  auto has_zero = [](uint64_t word) {
    return ((word - kOnes) & ~word & kHighs) != 0;
  };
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
