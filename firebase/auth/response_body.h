#ifndef FIREBASE_AUTH_RESPONSE_BODY_H_
#define FIREBASE_AUTH_RESPONSE_BODY_H_

#include <string_view>

#include "firebase/auth/response_generated.h"

namespace firebase {
namespace auth {

// Reads a reply body into `record` exactly as the response schema's parser
// would (parse, verification, unpacking), directly: the parser costs more
// than the exchange's own work. Only bodies of the plain form that
// rest::internal::JsonTextReader describes are read here; for anything
// else (and for a member of the wrong kind or given twice) this returns
// false, `record` is garbage, and only the parser may read the body.
//
// Thread-safety: none needed; `record` is the caller's.
bool ReadResponseBody(std::string_view body, fbs::ResponseT* record);

}  // namespace auth
}  // namespace firebase

#endif  // FIREBASE_AUTH_RESPONSE_BODY_H_
