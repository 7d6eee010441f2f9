#ifndef FIREBASE_BASE_EXECUTABLE_DIR_H_
#define FIREBASE_BASE_EXECUTABLE_DIR_H_

#include <string>

namespace firebase {

// The folder of the running executable, in UTF-8, ending with its path
// separator ("/opt/app/", "C:\\app\\"), or the empty string when the
// operating system cannot tell.
//
// Thread-safety: safe to call from any thread.
std::string ExecutableDirectory();

}  // namespace firebase

#endif  // FIREBASE_BASE_EXECUTABLE_DIR_H_
