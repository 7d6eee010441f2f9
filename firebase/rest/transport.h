#ifndef FIREBASE_REST_TRANSPORT_H_
#define FIREBASE_REST_TRANSPORT_H_

#include "firebase/rest/request.h"
#include "firebase/rest/response.h"

namespace firebase {
namespace rest {

// Performs HTTP exchanges: fills a Response from a Request.
//
// Thread-safety: as the implementation states.
class Transport {
 public:
  virtual ~Transport() = default;

  // Sends `request` and fills `response`; returns once the response is
  // marked completed or failed.
  void Perform(Request* request, Response* response) {
    PerformInternal(request, response);
  }

 protected:
  virtual void PerformInternal(Request* request, Response* response) = 0;
};

}  // namespace rest
}  // namespace firebase

#endif  // FIREBASE_REST_TRANSPORT_H_
