#ifndef FIREBASE_AUTH_REQUEST_BODY_H_
#define FIREBASE_AUTH_REQUEST_BODY_H_

#include <string>

#include "firebase/auth/request_generated.h"

namespace firebase {
namespace auth {

// The JSON body of `record` exactly as the request schema's generator
// renders the packed record, written directly: building the buffer and
// walking it through the schema cost more than the exchange's own work.
// False when a text holds a byte outside 7 bits; only the generator may
// render (or refuse) that record, and `json` is then garbage.
//
// Thread-safety: none needed; reads `record` only.
bool WriteRequestBody(const fbs::RequestT& record, std::string* json);

}  // namespace auth
}  // namespace firebase

#endif  // FIREBASE_AUTH_REQUEST_BODY_H_
