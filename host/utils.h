#ifndef HOST_UTILS_H_
#define HOST_UTILS_H_

#include <string>
#include <vector>

// The process's command-line arguments without the program name, in UTF-8.
// An argument that is not valid text becomes an empty string in its place,
// so that later arguments do not shift. One implementation per OS (Windows
// splits the command line by the shell's rules).
//
// Thread-safety: reentrant.
std::vector<std::string> GetCommandLineArguments();

#endif  // HOST_UTILS_H_
