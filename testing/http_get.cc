/*
 * Performs one GET for tests through the curl transport, bracketed by transport init and cleanup,
 * and copies out the body, the Location header and the status as asked.
 */
#include "testing/http_get.h"

#include "firebase/rest/request.h"
#include "firebase/rest/response.h"
#include "firebase/rest/transport_curl.h"

namespace firebase {
namespace test {

int HttpGet(const std::string& url, std::string* body, std::string* location) {
  rest::InitTransportCurl();
  rest::Request request;
  request.set_url(url.c_str());
  request.set_timeout_ms(10000);
  rest::Response response;
  rest::TransportCurl().Perform(&request, &response);
  if (body != nullptr) *body = std::string(response.body());
  if (location != nullptr) {
    // A missing header writes "" rather than leaving the caller's old value in place.
    const char* value = response.GetHeader("Location");
    *location = value != nullptr ? value : "";
  }
  int status = response.status();
  rest::CleanupTransportCurl();
  return status;
}

}  // namespace test
}  // namespace firebase
