#ifndef FIREBASE_REST_CURL_TRANSFER_H_
#define FIREBASE_REST_CURL_TRANSFER_H_

#include <curl/curl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "firebase/base/mutex.h"
#include "firebase/base/semaphore.h"
#include "firebase/rest/request.h"
#include "firebase/rest/response.h"

namespace firebase {
namespace rest {
namespace internal {

// A transport's transfers that are queued and not yet finished, and the
// semaphore its caller waits on. The transfer records share it, so that
// the curl thread's last signal never reaches into a transport whose
// caller has already returned and destroyed it.
//
// Thread-safety: safe for concurrent use.
class TransferCounter {
 public:
  TransferCounter() : mutex_(Mutex::kModeNonRecursive) {}

  void Add();
  // One transfer has ended (both sides marked): releases the caller.
  void Done();
  // Blocks until every transfer added has ended.
  void WaitForNone();

 private:
  Mutex mutex_;  // Guards running_.
  int32_t running_ = 0;
  Semaphore done_;  // Posted once per Done.
};

// The header lines libcurl sends for `request`: "name:value" in name order
// (no blank after the colon), and "Transfer-Encoding: chunked" for a
// streamed POST body of unknown size.
std::vector<std::string> HeaderLines(const Request& request);

// One transfer on the curl thread: configures the transport's easy handle
// for the request, feeds the response from libcurl's callbacks, and ends
// by marking both sides and waking the caller.
//
// Thread-safety: used only on the curl thread.
class CurlTransfer {
 public:
  enum class Outcome {
    kCompleted,
    kCancelled,  // Could not be set up, or cancelled at shutdown: 204.
    kTimedOut,   // 408.
    kFailed,     // libcurl ended it with an error: status 0.
  };

  CurlTransfer(CURLM* multi, CURL* easy, Request* request, Response* response,
               std::shared_ptr<TransferCounter> counter);
  ~CurlTransfer();

  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  // Configures the easy handle and adds it to the multi handle. False when
  // the transfer could not be set up; the response's sdk_error_code then
  // holds libcurl's code, and the caller must Finish it as cancelled.
  bool Start();

  // Ends the transfer as libcurl reported it.
  void Finish(CURLcode result);
  // Takes the easy handle out of the multi handle, marks the request and
  // then the response (which may parse the body), and only then releases
  // the caller, which may destroy all three at once.
  void Finish(Outcome outcome, int code = 0);

  Response* response() const { return response_; }
  // The group the transfer belongs to (see TransferGroup); null for none.
  void set_group(const void* group) { group_ = group; }
  const void* group() const { return group_; }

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

  // libcurl's header and body callbacks: hand the bytes to the response.
  template <bool (Response::*Process)(const char*, size_t)>
  static size_t ResponseCallback(char* data, size_t size, size_t count,
                                 void* userdata);
  static size_t ReadCallback(char* buffer, size_t size, size_t count,
                             void* userdata);

  CURLM* multi_;
  CURL* easy_;
  char error_buffer_[CURL_ERROR_SIZE];
  CURLcode err_code_ = CURLE_OK;
  curl_slist* header_list_ = nullptr;
  Request* request_;
  Response* response_;
  std::shared_ptr<TransferCounter> counter_;
  bool added_ = false;
  const void* group_ = nullptr;
};

}  // namespace internal
}  // namespace rest
}  // namespace firebase

#endif  // FIREBASE_REST_CURL_TRANSFER_H_
