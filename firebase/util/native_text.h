#ifndef FIREBASE_UTIL_NATIVE_TEXT_H_
#define FIREBASE_UTIL_NATIVE_TEXT_H_

#include <cstddef>
#include <string>

namespace firebase {

// The text of the operating system's file and shell calls: UTF-16 wide
// characters on Windows, UTF-8 bytes elsewhere. Inside the system text is
// UTF-8; it becomes native text only at those calls.
#if defined(_WIN32)
using NativeChar = wchar_t;
#else
using NativeChar = char;
#endif
using NativeString = std::basic_string<NativeChar>;

// Converts `length` native characters to UTF-8. Empty on failure, with the
// reason in `error` when it is not null ("NativeToUtf8 failed ...").
// Where the native text is UTF-8 already, it is checked to be valid UTF-8.
//
// Thread-safety: reentrant.
std::string NativeToUtf8(const NativeChar* text, size_t length,
                         std::string* error = nullptr);

// Converts UTF-8 to native text. Empty on failure, with the reason in
// `error` when it is not null ("Utf8ToNative failed ...").
NativeString Utf8ToNative(const std::string& text,
                          std::string* error = nullptr);

}  // namespace firebase

#endif  // FIREBASE_UTIL_NATIVE_TEXT_H_
