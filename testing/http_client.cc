/*
 * Performs one HTTP exchange for tests through the project's curl transport. HttpGet and
 * HttpPostForm both go through Exchange, which differs only in whether a form body is given, so a
 * GET never carries post fields. Each call initializes the transport, performs one request, copies
 * out what the caller asked for and cleans the transport up before returning.
 */
#include "testing/http_client.h"

#include "firebase/rest/request.h"
#include "firebase/rest/response.h"
#include "firebase/rest/transport_curl.h"

namespace firebase {
namespace test {

namespace {

// A null `form` means GET and a non-null one turns the request into a form POST. Each null output
// pointer is skipped.
int Exchange(const std::string& url, const std::string* form, std::string* body,
             std::string* location, HttpHeaders* headers) {
  rest::InitTransportCurl();
  rest::Request request;
  request.set_url(url.c_str());
  request.set_timeout_ms(10000);
  if (form != nullptr) {
    request.set_method("POST");
    request.add_header("Content-Type", "application/x-www-form-urlencoded");
    request.set_post_fields(form->data(), form->size());
  }
  rest::Response response;
  rest::TransportCurl().Perform(&request, &response);
  if (body != nullptr) *body = std::string(response.body());
  if (location != nullptr) {
    // A missing Location header yields "", so no stale value is left in the caller's string.
    const char* value = response.GetHeader("Location");
    *location = value != nullptr ? value : "";
  }
  if (headers != nullptr) *headers = response.headers();
  int status = response.status();
  rest::CleanupTransportCurl();
  return status;
}

}  // namespace

int HttpGet(const std::string& url, std::string* body, std::string* location,
            HttpHeaders* headers) {
  return Exchange(url, nullptr, body, location, headers);
}

int HttpPostForm(const std::string& url, const std::string& form,
                 std::string* body, std::string* location) {
  // POSTs get no header map: Exchange receives nullptr for it.
  return Exchange(url, &form, body, location, nullptr);
}

}  // namespace test
}  // namespace firebase
