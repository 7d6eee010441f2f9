/*
 * Implements the text conversions for systems whose native text is UTF-8: both directions check
 * the bytes with IsValidUtf8 and then copy them unchanged, and any failure is reported through
 * SetError with the code EILSEQ.
 */
#include <cerrno>
#include <string_view>

#include "firebase/util/native_text.h"

namespace firebase {

namespace {

// Whether `text` is well-formed UTF-8: shortest forms only, no surrogate
// code points, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      ++i;
      continue;
    }
    size_t extra;
    // Only the second byte has a range that depends on the lead byte; third and fourth bytes
    // always take 80 through BF.
    unsigned char low = 0x80, high = 0xbf;  // Range of the second byte.
    if (byte >= 0xc2 && byte <= 0xdf) {
      extra = 1;
    } else if (byte >= 0xe0 && byte <= 0xef) {
      extra = 2;
      if (byte == 0xe0) low = 0xa0;   // Overlong.
      if (byte == 0xed) high = 0x9f;  // Surrogates.
    } else if (byte >= 0xf0 && byte <= 0xf4) {
      extra = 3;
      if (byte == 0xf0) low = 0x90;   // Overlong.
      if (byte == 0xf4) high = 0x8f;  // Above U+10FFFF.
    } else {
      return false;
    }
    // Fewer than extra bytes remain: for "ok" followed by E2 82, i is 2 and 4 - 2 = 2 is not more
    // than 2, so the sequence is cut short.
    if (text.size() - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      unsigned char min = k == 1 ? low : 0x80;
      unsigned char max = k == 1 ? high : 0xbf;
      if (next < min || next > max) return false;
    }
    i += extra + 1;
  }
  return true;
}

void SetError(std::string* error, const char* function) {
  if (error != nullptr) {
    *error =
        std::string(function) + " failed with code " + std::to_string(EILSEQ);
  }
}

}  // namespace

std::string NativeToUtf8(const NativeChar* text, size_t length,
                         std::string* error) {
  // Null or empty input gives an empty result and leaves error untouched.
  if (text == nullptr || length == 0) return std::string();
  std::string_view view(text, length);
  if (!IsValidUtf8(view)) {
    SetError(error, "NativeToUtf8");
    return std::string();
  }
  return std::string(view);
}

NativeString Utf8ToNative(const std::string& text, std::string* error) {
  if (!IsValidUtf8(text)) {
    SetError(error, "Utf8ToNative");
    return NativeString();
  }
  // NativeString is std::string here, so this returns a copy of text.
  return text;
}

}  // namespace firebase
