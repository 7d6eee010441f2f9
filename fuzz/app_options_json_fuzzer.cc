// Arbitrary text as services configuration: it must be refused or read,
// never crash or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "firebase/app/app_options.h"
#include "firebase/base/log.h"

namespace {

// Quiet, but an assertion is a broken invariant and must be found.
void Sink(firebase::LogLevel level, const char*, void*) {
  if (level == firebase::kLogLevelAssert) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    firebase::LogSetCallback(Sink, nullptr);
    return true;
  }();
  (void)quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  firebase::AppOptions options;
  options.set_api_key("caller");
  firebase::AppOptions::LoadFromJsonConfig(text.c_str(), &options);
  return 0;
}
