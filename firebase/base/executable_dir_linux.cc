#include <unistd.h>

#include <vector>

#include "firebase/base/executable_dir.h"

namespace firebase {

std::string ExecutableDirectory() {
  // readlink does not say whether it truncated: grow until the link fits.
  std::vector<char> buffer(256);
  for (;;) {
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return {};
    if (static_cast<size_t>(length) < buffer.size()) {
      std::string path(buffer.data(), static_cast<size_t>(length));
      size_t slash = path.rfind('/');
      if (slash == std::string::npos) return {};
      return path.substr(0, slash + 1);
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace firebase
