#include "firebase/base/file_open.h"

namespace firebase {

// POSIX paths are bytes and files are always shared.
std::FILE* OpenFileForSharedReading(const std::string& path) {
  return std::fopen(path.c_str(), "rb");
}

}  // namespace firebase
