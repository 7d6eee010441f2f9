#include <fstream>
#include <iterator>

#include "firebase/util/native_text.h"
#include "host/utils.h"

std::vector<std::string> GetCommandLineArguments() {
  // Read again from the process, as Windows reads its command line.
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(file)),
                  std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  size_t start = 0;
  bool program = true;
  while (start < all.size()) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    if (!program) {
      // Empty when it is not valid UTF-8.
      arguments.push_back(
          firebase::NativeToUtf8(all.data() + start, end - start));
    }
    program = false;
    start = end + 1;
  }
  return arguments;
}
