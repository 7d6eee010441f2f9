#ifndef FIREBASE_UTIL_COMMAND_LINE_ARGUMENT_H_
#define FIREBASE_UTIL_COMMAND_LINE_ARGUMENT_H_

#include <string>

namespace firebase {

// `arg` quoted for a Windows command line, so that the started program
// (CommandLineToArgvW, the C runtime) reads it back unchanged whatever
// blanks, quotes or backslashes it holds: backslashes double only where a
// quote follows them. Plain text work, so it builds and is tested
// everywhere; only Windows starts programs from such a line.
//
// Thread-safety: reentrant.
std::wstring QuoteCommandLineArgument(const std::wstring& arg);

}  // namespace firebase

#endif  // FIREBASE_UTIL_COMMAND_LINE_ARGUMENT_H_
