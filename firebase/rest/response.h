#ifndef FIREBASE_REST_RESPONSE_H_
#define FIREBASE_REST_RESPONSE_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "firebase/rest/transfer.h"

namespace firebase {
namespace rest {

// An HTTP response as the transport fills it: status, headers, body and the
// server's time.
//
// Thread-safety: none. The transport fills it on its own thread; the
// caller reads it only after the transport has returned.
class Response : public Transfer {
 public:
  // Bodies larger than this fail the transfer rather than fill memory.
  static constexpr size_t kMaxBodySize = 10 * 1024 * 1024;

  Response();
  ~Response() override;

  Response(const Response&) = delete;
  Response& operator=(const Response&) = delete;

  // Sets server_time to now when no "Date" header gave it; both flags on.
  void MarkCompleted() override;
  // Both flags off.
  void MarkFailed() override;

  // Takes one header line as received, the status line and the final
  // empty line included. "Name: value" lines are stored trimmed, the first
  // value of a name winning; "Date" also sets server_time. Status lines
  // ("HTTP/1.1 200 OK") set the status, later ones winning. Other lines
  // are ignored. Always true.
  virtual bool ProcessHeader(const char* line, size_t length);
  // Appends a piece of the body. False, once the body would exceed
  // kMaxBodySize, to end the transfer.
  virtual bool ProcessBody(const char* data, size_t length);
  // The whole body received so far.
  virtual void GetBody(const char** data, size_t* size);

  // The body as GetBody gives it.
  std::string_view body();

  int status() const { return status_; }
  void set_status(int status) { status_ = status; }
  bool header_completed() const { return header_completed_; }
  bool body_completed() const { return body_completed_; }
  // 0, or the HTTP library's code for a transfer that could not be set up
  // or that it ended with an error.
  int sdk_error_code() const { return sdk_error_code_; }
  void set_sdk_error_code(int code) { sdk_error_code_ = code; }
  // Seconds since the epoch; 0 until known.
  int64_t server_time() const { return server_time_; }
  // The value of a header, or null when the reply had none of that name.
  const char* GetHeader(const char* name) const;
  const std::map<std::string, std::string>& headers() const { return headers_; }

 private:
  int status_ = 0;
  bool header_completed_ = false;
  bool body_completed_ = false;
  int sdk_error_code_ = 0;
  int64_t server_time_ = 0;
  std::map<std::string, std::string> headers_;
  // Pieces not yet joined into body_.
  std::vector<std::string> body_chunks_;
  size_t body_size_ = 0;
  std::string body_;
};

}  // namespace rest
}  // namespace firebase

#endif  // FIREBASE_REST_RESPONSE_H_
