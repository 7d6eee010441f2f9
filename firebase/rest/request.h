#ifndef FIREBASE_REST_REQUEST_H_
#define FIREBASE_REST_REQUEST_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "firebase/rest/transfer.h"

namespace firebase {
namespace rest {

// An HTTP request: URL, method, headers, body and time limit.
//
// Thread-safety: none. The caller fills it, hands it to a transport, and
// reads it again only after the transport has returned.
class Request : public Transfer {
 public:
  static constexpr int64_t kDefaultTimeoutMs = 300000;

  Request();
  ~Request() override;

  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  void MarkCompleted() override;
  void MarkFailed() override;

  virtual void set_url(const char* url);
  virtual void set_method(const char* method);
  // Copies the body (up to the first NUL byte) and rewinds the body reader.
  virtual void set_post_fields(const char* data);
  // Copies `size` bytes as the body and rewinds the body reader.
  virtual void set_post_fields(const char* data, size_t size);
  // Size of the body the reader hands out; -1 when it is not known.
  virtual int64_t GetPostFieldsSize() const;
  // Adds a header unless one of that name is present (names compare case
  // sensitively; the first wins). A name that is not a plain token, or a
  // value that is empty or holds a control character (CR and LF would
  // inject header lines), is dropped with an error log line.
  virtual void add_header(const char* name, const char* value);
  virtual void set_verbose(bool verbose);
  // Copies at most `max` body bytes from the read position into `dst` and
  // advances it; 0 at the end. Sets `*abort` to false.
  virtual size_t ReadBody(void* dst, size_t max, bool* abort);

  // Reads the whole body through ReadBody in pieces of 64 bytes into
  // `body`. False when the reader aborted.
  bool ReadAllBody(std::string* body);

  void set_timeout_ms(int64_t timeout_ms) { timeout_ms_ = timeout_ms; }
  // True: the transport streams the body through ReadBody instead of
  // reading it whole first.
  void set_stream_body(bool stream_body) { stream_body_ = stream_body; }

  const std::string& url() const { return url_; }
  const std::string& method() const { return method_; }
  const std::string& post_fields() const { return post_fields_; }
  bool stream_body() const { return stream_body_; }
  const std::map<std::string, std::string>& headers() const { return headers_; }
  int64_t timeout_ms() const { return timeout_ms_; }
  bool verbose() const { return verbose_; }
  bool completed() const { return completed_; }

 private:
  std::string url_;
  std::string method_ = "GET";
  std::string post_fields_;
  bool stream_body_ = false;
  std::map<std::string, std::string> headers_;
  int64_t timeout_ms_ = kDefaultTimeoutMs;
  bool verbose_ = false;
  // The body reader: points into post_fields_.
  const char* read_data_ = nullptr;
  size_t read_size_ = 0;
  size_t read_position_ = 0;
  bool completed_ = false;
};

}  // namespace rest
}  // namespace firebase

#endif  // FIREBASE_REST_REQUEST_H_
