/*
 * Implements the text conversions on Windows with the two-call Win32 pattern: one call measures
 * the converted length, and a second fills a buffer of exactly that size. Strict flags make
 * ill-formed input fail instead of being replaced. Every failure returns an empty result and, when
 * error is not null, writes a message naming the function into it.
 */
#include <windows.h>

#include <climits>

#include "firebase/util/native_text.h"

namespace firebase {

// Both directions refuse text that does not convert (unpaired surrogates,
// bytes that are not UTF-8) instead of putting U+FFFD in its place: a path
// or a name changed behind the caller's back would name something else.

std::string NativeToUtf8(const NativeChar* text, size_t length,
                         std::string* error) {
  if (text == nullptr || length == 0) return std::string();
  // The Win32 calls take an int length, so longer input is refused before the cast.
  if (length > INT_MAX) {
    if (error != nullptr) {
      *error = "NativeToUtf8 failed with code " +
               std::to_string(ERROR_INVALID_PARAMETER);
    }
    return std::string();
  }
  int wide_length = static_cast<int>(length);
  // With an explicit length no terminator is counted or written, so embedded zeros survive and
  // size is the exact byte count.
  int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text,
                                 wide_length, nullptr, 0, nullptr, nullptr);
  // Zero means failure; GetLastError holds the reason, such as ERROR_NO_UNICODE_TRANSLATION for an
  // unpaired surrogate.
  if (size <= 0) {
    if (error != nullptr) {
      *error =
          "NativeToUtf8 failed with code " + std::to_string(GetLastError());
    }
    return std::string();
  }
  std::string result(static_cast<size_t>(size), '\0');
  int converted =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, wide_length,
                          result.data(), size, nullptr, nullptr);
  // Both calls see the same input, so a different count is unexpected; the partly filled result is
  // dropped.
  if (converted != size) {
    if (error != nullptr) {
      *error = "NativeToUtf8 failed: WideCharToMultiByte returned " +
               std::to_string(converted);
    }
    return std::string();
  }
  return result;
}

NativeString Utf8ToNative(const std::string& text, std::string* error) {
  // Empty input returns empty, without calling the API and without error text.
  if (text.empty()) return NativeString();
  if (text.size() > INT_MAX) {
    if (error != nullptr) {
      *error = "Utf8ToNative failed with code " +
               std::to_string(ERROR_INVALID_PARAMETER);
    }
    return NativeString();
  }
  int length = static_cast<int>(text.size());
  int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                 length, nullptr, 0);
  if (size <= 0) {
    if (error != nullptr) {
      *error =
          "Utf8ToNative failed with code " + std::to_string(GetLastError());
    }
    return NativeString();
  }
  NativeString result(static_cast<size_t>(size), L'\0');
  int converted = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS,
                                      text.data(), length, result.data(), size);
  if (converted != size) {
    if (error != nullptr) {
      *error = "Utf8ToNative failed: MultiByteToWideChar returned " +
               std::to_string(converted);
    }
    return NativeString();
  }
  return result;
}

}  // namespace firebase
