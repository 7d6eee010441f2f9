#ifndef TESTING_REQUEST_BODY_H_
#define TESTING_REQUEST_BODY_H_

#include <string>

#include "firebase/util/variant.h"
#include "testing/test_http_server.h"

namespace firebase {
namespace test {

// The JSON body of a recorded request as a Variant (null when it is not
// JSON).
Variant RequestBody(const HttpRequestRecord& request);

// A string member of the body, or "<absent>" when there is none.
std::string BodyMember(const HttpRequestRecord& request, const char* name);

}  // namespace test
}  // namespace firebase

#endif  // TESTING_REQUEST_BODY_H_
