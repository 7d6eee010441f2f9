// Response::ProcessHeader with arbitrary lines: the input is split at
// line feeds into header lines, as a server could send them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "firebase/rest/response.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  firebase::rest::Response response;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  while (!input.empty()) {
    size_t end = input.find('\n');
    size_t length = end == std::string_view::npos ? input.size() : end + 1;
    // Each line in a buffer of its own, so that reading past it shows.
    std::string line(input.substr(0, length));
    response.ProcessHeader(line.data(), line.size());
    input.remove_prefix(length);
  }
  response.MarkCompleted();
  return 0;
}
