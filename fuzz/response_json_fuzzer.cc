// ResponseJson with arbitrary bodies, parsed through the test record's
// schema on completion.
#include <cstddef>
#include <cstdint>

#include "firebase/base/log.h"
#include "firebase/rest/response_json.h"
#include "firebase/rest/test_record.fbs.inc.h"
#include "firebase/rest/test_record_generated.h"

namespace {

void Quiet(firebase::LogLevel, const char*, void*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (firebase::LogSetCallback(Quiet, nullptr), true);
  (void)quiet;
  using TestResponse =
      firebase::rest::ResponseJson<firebase::rest::test_schema::TestRecord,
                                   firebase::rest::test_schema::TestRecordT>;
  TestResponse response(kTestRecordSchema);
  // In two pieces, as chunks arrive.
  size_t half = size / 2;
  response.ProcessBody(reinterpret_cast<const char*>(data), half);
  response.ProcessBody(reinterpret_cast<const char*>(data) + half, size - half);
  response.MarkCompleted();
  return 0;
}
