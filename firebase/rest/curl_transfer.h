#ifndef FIREBASE_REST_CURL_TRANSFER_H_
#define FIREBASE_REST_CURL_TRANSFER_H_

#include <curl/curl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "firebase/base/mutex.h"
#include "firebase/base/semaphore.h"
#include "firebase/rest/request.h"
#include "firebase/rest/response.h"

namespace firebase {
namespace rest {
namespace internal {

// The header lines libcurl sends for `request`: "name:value" in name order
// (no blank after the colon), and "Transfer-Encoding: chunked" for a
// streamed POST body of unknown size.
std::vector<std::string> HeaderLines(const Request& request);

// One transfer: configures the transport's easy handle for the request,
// feeds the response from libcurl's callbacks, and ends by marking both
// sides.
//
// Thread-safety: used by one thread at a time (the multi handle's leader
// while it runs).
class CurlTransfer {
 public:
  enum class Outcome {
    kCompleted,
    kCancelled,  // Could not be set up, or cancelled at shutdown: 204.
    kTimedOut,   // 408.
    kFailed,     // libcurl ended it with an error: status 0.
  };

  CurlTransfer(CURL* easy, Request* request, Response* response);
  ~CurlTransfer();

  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  // Configures the easy handle and adds it to `multi`. False when the
  // transfer could not be set up; the response's sdk_error_code then holds
  // libcurl's code, and the caller must Finish it as cancelled.
  bool Start(CURLM* multi);

  // Ends the transfer as libcurl reported it.
  void Finish(CURLcode result);
  // Takes the easy handle out of the multi handle, marks the request and
  // then the response (which may parse the body).
  void Finish(Outcome outcome, int code = 0);

  Response* response() const { return response_; }
  CURL* easy() const { return easy_; }
  // The group the transfer belongs to (see TransferGroup); null for none.
  void set_group(const void* group) { group_ = group; }
  const void* group() const { return group_; }
  // A PEM file of the only certificate authorities to trust, in place of
  // the system's store (tests only; see SetCaFileForTesting). It must
  // outlive the transfer.
  void set_ca_file(const std::string* ca_file) { ca_file_ = ca_file; }

 private:
  // Sets an option with the type libcurl reads it as (long, curl_off_t, a
  // pointer or a callback); a failure is logged under `step` and the
  // first failing code is kept.
  template <typename T>
  void SetOption(const char* step, CURLoption option, T value) {
    Check(step, curl_easy_setopt(easy_, option, value));
  }
  void Check(const char* step, CURLcode code);
  void Configure();
  // Clears the options that point into this record or the request.
  void Detach();

  // libcurl's header and body callbacks: hand the bytes to the response.
  template <bool (Response::*Process)(const char*, size_t)>
  static size_t ResponseCallback(char* data, size_t size, size_t count,
                                 void* userdata);
  static size_t ReadCallback(char* buffer, size_t size, size_t count,
                             void* userdata);

  CURLM* multi_ = nullptr;  // Set by Start.
  CURL* easy_;
  char error_buffer_[CURL_ERROR_SIZE];
  CURLcode err_code_ = CURLE_OK;
  curl_slist* header_list_ = nullptr;
  Request* request_;
  Response* response_;
  bool added_ = false;
  const void* group_ = nullptr;
  const std::string* ca_file_ = nullptr;
};

}  // namespace internal
}  // namespace rest
}  // namespace firebase

#endif  // FIREBASE_REST_CURL_TRANSFER_H_
