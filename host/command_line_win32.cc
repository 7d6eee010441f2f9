/*
 * Converts UTF-16 text and Windows command lines to UTF-8, refusing invalid UTF-16 instead of
 * substituting characters.
 */
#include "host/command_line_win32.h"

#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <cwchar>

std::string Utf8FromUtf16(const wchar_t* utf16_string) {
  if (utf16_string == nullptr) return std::string();
  // The length includes the terminating NUL.
  int target_length =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16_string, -1,
                          nullptr, 0, nullptr, nullptr);
  // Zero means the size query failed, as it does on an unpaired surrogate with
  // WC_ERR_INVALID_CHARS; one is only the terminator of empty text.
  if (target_length <= 1) return std::string();
  std::string utf8_string(static_cast<size_t>(target_length - 1), '\0');
  int input_length = static_cast<int>(std::wcslen(utf16_string));
  // The explicit length without the NUL keeps the terminator out of the output, so the
  // target_length - 1 buffer fits exactly.
  int converted = WideCharToMultiByte(
      CP_UTF8, WC_ERR_INVALID_CHARS, utf16_string, input_length,
      utf8_string.data(), target_length - 1, nullptr, nullptr);
  if (converted == 0) return std::string();
  return utf8_string;
}

std::vector<std::string> ArgumentsFromCommandLine(const wchar_t* command_line) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(command_line, &argc);
  if (argv == nullptr) return std::vector<std::string>();
  std::vector<std::string> arguments;
  // The program name is not an argument.
  for (int i = 1; i < argc; ++i) arguments.push_back(Utf8FromUtf16(argv[i]));
  LocalFree(argv);
  return arguments;
}
