#ifndef FIREBASE_BASE_FILE_OPEN_H_
#define FIREBASE_BASE_FILE_OPEN_H_

#include <cstdio>
#include <string>

namespace firebase {

// Opens the file at the UTF-8 `path` for reading in binary mode (no newline
// translation), sharing it with other readers and writers. Null when it
// cannot be opened; the caller closes it with fclose.
//
// Thread-safety: safe to call from any thread.
std::FILE* OpenFileForSharedReading(const std::string& path);

}  // namespace firebase

#endif  // FIREBASE_BASE_FILE_OPEN_H_
