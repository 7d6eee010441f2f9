// What the browser steps' listener reads from a local connection: a
// request head (request line, header lines, the body's length) and the
// query of its target or a form body, with percent-decoding and repeated
// parameters. Anything a local process sends must be refused or read,
// never crash the host.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "firebase/browser/redirect_listener.h"

namespace {

void CheckQuery(std::string_view query) {
  firebase::browser::RedirectCallback callback =
      firebase::browser::ParseCallbackQuery(query);
  // A parameter given twice must never keep a value of its own.
  if (callback.repeated_parameter) {
    bool emptied = false;
    for (const auto& [name, value] : callback.parameters) {
      emptied |= value.empty();
    }
    if (!emptied) std::abort();
  }
  // Decoding never lengthens the text.
  for (const auto& [name, value] : callback.parameters) {
    if (name.size() > query.size() || value.size() > query.size()) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // In a buffer of its own, so that reading past it shows.
  std::string input(reinterpret_cast<const char*>(data), size);
  firebase::browser::RequestHead head;
  if (firebase::browser::ParseRequestHead(input, &head) ==
      firebase::browser::HeadParse::kComplete) {
    if (head.path.empty() || head.path[0] != '/' ||
        head.path.find('?') != std::string::npos) {
      std::abort();
    }
    // The head lies within what was read, and a body within the limit.
    if (head.head_size > input.size() || head.head_size < 4 ||
        input.compare(head.head_size - 4, 4, "\r\n\r\n") != 0 ||
        head.content_length > firebase::browser::kMaxRequestBodyBytes) {
      std::abort();
    }
    CheckQuery(head.query);
  }
  CheckQuery(input);
  return 0;
}
