#ifndef HOST_COMMAND_LINE_WIN32_H_
#define HOST_COMMAND_LINE_WIN32_H_

#include <string>
#include <vector>

// UTF-16 to UTF-8, strictly: empty for a null or empty input and for text
// that is not valid UTF-16 (an unpaired surrogate).
std::string Utf8FromUtf16(const wchar_t* utf16_string);

// `command_line` split by the Windows rules (CommandLineToArgvW), without
// the program name, each argument converted with Utf8FromUtf16. An argument
// that does not convert becomes an empty string, so that the later ones do
// not shift. Empty when the line cannot be split.
std::vector<std::string> ArgumentsFromCommandLine(const wchar_t* command_line);

#endif  // HOST_COMMAND_LINE_WIN32_H_
