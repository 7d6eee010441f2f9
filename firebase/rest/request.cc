/*
 * Holds a request's URL, method, headers and body for the transport. set_post_fields copies the
 * body into post_fields_ and resets the read cursor, read_data_, read_size_ and read_position_,
 * over that copy. ReadBody hands the body out piece by piece, and ReadAllBody gathers it back into
 * one string. Header names and values are checked before they are stored, and bad ones are dropped
 * with a log line.
 */
#include "firebase/rest/request.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "firebase/base/log.h"

namespace firebase {
namespace rest {

namespace {

// The piece size in which the transport reads a body that is not streamed.
constexpr size_t kReadPieceSize = 64;

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// A header name is a token: visible characters other than separators.
bool IsValidHeaderName(std::string_view name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    // Bytes of 0x80 and above are refused along with controls, space and colon.
    if (IsControl(c) || c == ' ' || c == ':' || c >= 0x80) return false;
  }
  return true;
}

bool IsValidHeaderValue(std::string_view value) {
  // The lambda takes a char, and IsControl converts it to unsigned char. Bytes of 0x80 and above
  // thus become 0x80 and more, are not controls, and pass in values.
  return std::none_of(value.begin(), value.end(),
                      [](char c) { return IsControl(c); });
}

}  // namespace

// An empty body from the start, so the read cursor is valid before any body is set.
Request::Request() { set_post_fields("", 0); }

Request::~Request() = default;

void Request::MarkCompleted() { completed_ = true; }

void Request::MarkFailed() { completed_ = false; }

void Request::set_url(const char* url) { url_ = url != nullptr ? url : ""; }

void Request::set_method(const char* method) {
  method_ = method != nullptr ? method : "";
}

void Request::set_post_fields(const char* data) {
  set_post_fields(data, data != nullptr ? std::strlen(data) : 0);
}

void Request::set_post_fields(const char* data, size_t size) {
  // Null data with a nonzero size is taken as an empty body.
  if (data == nullptr) size = 0;
  post_fields_.assign(data != nullptr ? data : "", size);
  // The cursor points into post_fields_, which assign may reallocate, so it is reset after every
  // assign.
  read_data_ = post_fields_.data();
  read_size_ = post_fields_.size();
  read_position_ = 0;
}

int64_t Request::GetPostFieldsSize() const {
  return static_cast<int64_t>(read_size_);
}

void Request::add_header(const char* name, const char* value) {
  std::string_view name_view = name != nullptr ? name : "";
  std::string_view value_view = value != nullptr ? value : "";
  if (!IsValidHeaderName(name_view)) {
    LogError("Dropped a request header with an invalid name");
    return;
  }
  // libcurl would take "Name:" as "remove this header" rather than send it.
  if (value_view.empty()) {
    LogWarning("Dropped request header %s: empty value", name);
    return;
  }
  if (!IsValidHeaderValue(value_view)) {
    LogError("Dropped request header %s: control character in its value", name);
    return;
  }
  headers_.emplace(std::string(name_view), std::string(value_view));
}

void Request::set_verbose(bool verbose) { verbose_ = verbose; }

size_t Request::ReadBody(void* dst, size_t max, bool* abort) {
  if (abort != nullptr) *abort = false;
  // read_position_ never passes read_size_, so the difference cannot wrap, and at the end count is
  // 0.
  size_t count = std::min(max, read_size_ - read_position_);
  if (count > 0) {
    std::memcpy(dst, read_data_ + read_position_, count);
    read_position_ += count;
  }
  return count;
}

bool Request::ReadAllBody(std::string* body) {
  body->clear();
  int64_t size = GetPostFieldsSize();
  if (size == 0) return true;
  // One allocation where the size is known, not one per doubling.
  if (size > 0) body->reserve(static_cast<size_t>(size));
  // A 150-byte body reads as 64, 64 and 22 bytes, then 0, which ends the loop with true.
  char piece[kReadPieceSize];
  for (;;) {
    bool abort = false;
    size_t count = ReadBody(piece, sizeof(piece), &abort);
    // The ReadBody here always clears abort, so false is returned only when a read reports an
    // abort.
    if (abort) return false;
    if (count == 0) return true;
    body->append(piece, count);
  }
}

}  // namespace rest
}  // namespace firebase
