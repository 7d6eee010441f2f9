#include "firebase/rest/curl_transfer.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "firebase/base/log.h"

namespace firebase {
namespace rest {
namespace internal {

namespace {

// libcurl takes the time limit as a long, which has 32 bits on Windows.
constexpr int64_t kMaxTimeoutMs = INT32_MAX;

std::string UpperCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return static_cast<char>(std::toupper(c));
  });
  return text;
}

}  // namespace

std::vector<std::string> HeaderLines(const Request& request) {
  std::vector<std::string> lines;
  for (const auto& [name, value] : request.headers()) {
    lines.push_back(name + ":" + value);
  }
  if (UpperCase(request.method()) == "POST" && request.stream_body() &&
      request.GetPostFieldsSize() == -1) {
    lines.push_back("Transfer-Encoding: chunked");
  }
  return lines;
}

CurlTransfer::CurlTransfer(CURL* easy, Request* request, Response* response)
    : easy_(easy), request_(request), response_(response) {
  error_buffer_[0] = '\0';
}

CurlTransfer::~CurlTransfer() { curl_slist_free_all(header_list_); }

void CurlTransfer::Check(const char* step, CURLcode code) {
  if (code == CURLE_OK) return;
  LogError("failed to %s with error code (%d) %s", step, static_cast<int>(code),
           error_buffer_);
  if (err_code_ == CURLE_OK) err_code_ = code;
}

void CurlTransfer::Configure() {
  // At least 1: libcurl takes 0 for no limit at all, and the caller would
  // wait for a silent server for ever.
  long timeout_ms = static_cast<long>(
      std::clamp<int64_t>(request_->timeout_ms(), 1, kMaxTimeoutMs));
  SetOption("set error buffer", CURLOPT_ERRORBUFFER,
            static_cast<char*>(error_buffer_));
#if LIBCURL_VERSION_NUM >= 0x075500  // 7.85: the numeric form is deprecated.
  SetOption("set valid protocols", CURLOPT_PROTOCOLS_STR,
            static_cast<const char*>("http,https"));
#else
  SetOption("set valid protocols", CURLOPT_PROTOCOLS,
            static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
  SetOption("verify peer", CURLOPT_SSL_VERIFYPEER, 1L);
  SetOption("verify host", CURLOPT_SSL_VERIFYHOST, 2L);
  SetOption("set http header callback", CURLOPT_HEADERFUNCTION,
            &ResponseCallback<&Response::ProcessHeader>);
  SetOption("set http header callback data", CURLOPT_HEADERDATA, response_);
  SetOption("set http body write callback", CURLOPT_WRITEFUNCTION,
            &ResponseCallback<&Response::ProcessBody>);
  SetOption("set http body write callback data", CURLOPT_WRITEDATA, response_);
  SetOption("set http body read callback", CURLOPT_READFUNCTION, &ReadCallback);
  SetOption("set http body read callback data", CURLOPT_READDATA, request_);
  SetOption("set http timeout milliseconds", CURLOPT_TIMEOUT_MS, timeout_ms);
  SetOption("set http version to http1", CURLOPT_HTTP_VERSION,
            static_cast<long>(CURL_HTTP_VERSION_1_1));
  // Signals are no way to time out a thread among others.
  SetOption("disable signals", CURLOPT_NOSIGNAL, 1L);
  FIREBASE_ASSERT(err_code_ == CURLE_OK);
  err_code_ = CURLE_OK;

  // A test's CA alone: no directory of the system's either, where the TLS
  // library has such directories (Schannel has none, and refuses the
  // option). Handles that had one are never reused (see TransportCurl),
  // so nothing to undo here.
  if (ca_file_ != nullptr) {
    SetOption("set the CA file", CURLOPT_CAINFO, ca_file_->c_str());
    CURLcode no_path = curl_easy_setopt(easy_, CURLOPT_CAPATH,
                                        static_cast<const char*>(nullptr));
    if (no_path != CURLE_NOT_BUILT_IN) Check("set the CA file", no_path);
  }

  // The handle keeps the options of its last transfer (see Finish): every
  // option that one request sets and another leaves alone is set here
  // either way.
  curl_easy_setopt(easy_, CURLOPT_VERBOSE, request_->verbose() ? 1L : 0L);
  SetOption("set http post fields", CURLOPT_POSTFIELDSIZE_LARGE,
            static_cast<curl_off_t>(-1));

  for (const std::string& line : HeaderLines(*request_)) {
    curl_slist* list = curl_slist_append(header_list_, line.c_str());
    if (list == nullptr) {
      Check("set http header", CURLE_OUT_OF_MEMORY);
      break;
    }
    header_list_ = list;
  }
  std::string method = UpperCase(request_->method());
  if (method == "POST" && request_->stream_body() &&
      request_->GetPostFieldsSize() >= 0) {
    SetOption("set http post fields", CURLOPT_POSTFIELDSIZE_LARGE,
              static_cast<curl_off_t>(request_->GetPostFieldsSize()));
  }
  if (header_list_ != nullptr) {
    SetOption("set http header", CURLOPT_HTTPHEADER, header_list_);
  }
  SetOption("set private pointer", CURLOPT_PRIVATE, this);
  SetOption("set http url", CURLOPT_URL, request_->url().c_str());
  SetOption("set http method", CURLOPT_CUSTOMREQUEST,
            static_cast<const char*>(nullptr));
  if (method == "POST") {
    SetOption("set http method", CURLOPT_POST, 1L);
  } else {
    // A custom method goes out as GET would, with its own name.
    SetOption("set http method", CURLOPT_HTTPGET, 1L);
    if (method != "GET") {
      SetOption("set http method", CURLOPT_CUSTOMREQUEST, method.c_str());
    }
  }
  if (!request_->stream_body()) {
    std::string body;
    if (request_->ReadAllBody(&body)) {
      request_->set_post_fields(body.data(), body.size());
      // A POST without a body says so (Content-Length: 0) rather than
      // leaving libcurl to upload a chunked body through the reader.
      if (!body.empty() || method == "POST") {
        // libcurl does not copy the body: it stays in the request, which
        // outlives the transfer.
        SetOption("set http post fields", CURLOPT_POSTFIELDSIZE_LARGE,
                  static_cast<curl_off_t>(request_->post_fields().size()));
        SetOption("set http post fields", CURLOPT_POSTFIELDS,
                  request_->post_fields().data());
      }
    }
  }
}

void CurlTransfer::Detach() {
  curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, static_cast<void*>(nullptr));
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, static_cast<void*>(nullptr));
  curl_easy_setopt(easy_, CURLOPT_READDATA, static_cast<void*>(nullptr));
  curl_easy_setopt(easy_, CURLOPT_PRIVATE, static_cast<void*>(nullptr));
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER,
                   static_cast<curl_slist*>(nullptr));
  curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, static_cast<char*>(nullptr));
}

bool CurlTransfer::Start(CURLM* multi) {
  multi_ = multi;
  if (easy_ == nullptr) {
    LogError("curl_ != nullptr");
    LogAssert("failed to start a curl easy session");
    response_->set_sdk_error_code(CURLE_FAILED_INIT);
    return false;
  }
  Configure();
  if (err_code_ == CURLE_OK) {
    CURLMcode added = curl_multi_add_handle(multi_, easy_);
    if (added == CURLM_OK) {
      added_ = true;
      return true;
    }
    LogError("failed to add the transfer with error code (%d) %s",
             static_cast<int>(added), curl_multi_strerror(added));
    err_code_ = CURLE_FAILED_INIT;
  }
  response_->set_sdk_error_code(static_cast<int>(err_code_));
  return false;
}

void CurlTransfer::Finish(CURLcode result) {
  if (result == CURLE_OK) {
    Finish(Outcome::kCompleted);
    return;
  }
  LogError(
      "HTTP transfer failed with error code (%d) %s", static_cast<int>(result),
      error_buffer_[0] != '\0' ? error_buffer_ : curl_easy_strerror(result));
  Finish(result == CURLE_OPERATION_TIMEDOUT ? Outcome::kTimedOut
                                            : Outcome::kFailed,
         static_cast<int>(result));
}

void CurlTransfer::Finish(Outcome outcome, int code) {
  // A status line the response could not read: libcurl's reading, taken
  // before the handle is reset.
  if (outcome == Outcome::kCompleted && response_->status() == 0 &&
      easy_ != nullptr) {
    long status = 0;
    if (curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK) {
      response_->set_status(static_cast<int>(status));
    }
  }
  if (added_) {
    curl_multi_remove_handle(multi_, easy_);
    added_ = false;
  }
  // The handle must not keep pointers into this record or the request
  // once they are gone. It keeps its other options, which the next
  // transfer sets again (resetting it would only make libcurl free and
  // allocate them anew); its connections stay with the multi handle.
  if (easy_ != nullptr) Detach();
  curl_slist_free_all(header_list_);
  header_list_ = nullptr;

  switch (outcome) {
    case Outcome::kCompleted:
      request_->MarkCompleted();
      response_->MarkCompleted();
      break;
    case Outcome::kCancelled:
      response_->set_status(204);
      request_->MarkFailed();
      response_->MarkFailed();
      break;
    case Outcome::kTimedOut:
    case Outcome::kFailed:
      response_->set_status(outcome == Outcome::kTimedOut ? 408 : 0);
      response_->set_sdk_error_code(code);
      request_->MarkFailed();
      response_->MarkFailed();
      break;
  }
}

template <bool (Response::*Process)(const char*, size_t)>
size_t CurlTransfer::ResponseCallback(char* data, size_t size, size_t count,
                                      void* userdata) {
  if (!FIREBASE_ASSERT(userdata != nullptr)) return 0;
  size_t length = size * count;
  auto* response = static_cast<Response*>(userdata);
  return (response->*Process)(data, length) ? length : 0;
}

size_t CurlTransfer::ReadCallback(char* buffer, size_t size, size_t count,
                                  void* userdata) {
  if (!FIREBASE_ASSERT(userdata != nullptr)) return 0;
  bool abort = false;
  size_t length =
      static_cast<Request*>(userdata)->ReadBody(buffer, size * count, &abort);
  return abort ? CURL_READFUNC_ABORT : length;
}

}  // namespace internal
}  // namespace rest
}  // namespace firebase
