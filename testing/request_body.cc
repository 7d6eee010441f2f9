/*
 * Reads the JSON body of a recorded request so tests can check its members.
 */
#include "testing/request_body.h"

#include "firebase/util/variant_json.h"

namespace firebase {
namespace test {

Variant RequestBody(const HttpRequestRecord& request) {
  return JsonToVariant(request.body.c_str());
}

std::string BodyMember(const HttpRequestRecord& request, const char* name) {
  Variant body = RequestBody(request);
  if (!body.is_map()) return "<absent>";
  auto it = body.map().find(Variant(name));
  // The same "<absent>" answer covers a non-object body, a missing member and a member that is not
  // a string.
  if (it == body.map().end() || !it->second.is_string()) return "<absent>";
  return std::string(it->second.string_view());
}

}  // namespace test
}  // namespace firebase
