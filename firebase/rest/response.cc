/*
 * Parses an HTTP reply in the form the transport hands it over. ProcessHeader takes one raw line
 * at a time and tells apart status lines, "Name: value" lines and the blank line that ends the
 * header. ProcessBody collects body pieces under a size cap, and GetBody joins the pieces into one
 * string only when it is asked for them. The "Date" header sets server_time, and MarkCompleted
 * uses the local clock when no such header came.
 */
#include "firebase/rest/response.h"

#include <curl/curl.h>

#include <ctime>

#include "firebase/base/log.h"

namespace firebase {
namespace rest {

namespace {

constexpr std::string_view kBlanks = " \t\n\v\f\r";

// Strips ASCII blanks from both ends, so "  a b \r\n" gives "a b". Text made only of blanks gives
// an empty view.
std::string_view Trim(std::string_view text) {
  size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return std::string_view();
  size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// Takes a run of ASCII digits from the front of `text` and consumes it, so "404 Not" gives 404 and
// leaves " Not". It returns false, and leaves both `text` and `value` untouched, when no digit is
// there or the number grows past the cap.
bool ReadDigits(std::string_view* text, int* value) {
  size_t count = 0;
  int result = 0;
  while (count < text->size() && (*text)[count] >= '0' &&
         (*text)[count] <= '9') {
    // The cap is checked before the multiply: a result of at most 100000 gives at most 1000009
    // next, far below int overflow. A 20-digit status therefore fails here.
    if (result > 100000) return false;  // No version or status is this long.
    result = result * 10 + ((*text)[count] - '0');
    ++count;
  }
  if (count == 0) return false;
  text->remove_prefix(count);
  *value = result;
  return true;
}

// "HTTP/<major>[.<minor>] <status>[ <reason>]": the status, or false. The
// reason phrase may be missing ("HTTP/1.1 200").
bool ParseStatusLine(std::string_view line, int* status) {
  constexpr std::string_view kPrefix = "HTTP/";
  if (line.substr(0, kPrefix.size()) != kPrefix) return false;
  line.remove_prefix(kPrefix.size());
  int ignored;
  if (!ReadDigits(&line, &ignored)) return false;
  if (!line.empty() && line.front() == '.') {
    line.remove_prefix(1);
    if (!ReadDigits(&line, &ignored)) return false;
  }
  // A blank must separate the version from the status, so "HTTP/1.1\r\n" fails here.
  if (line.empty() || (line.front() != ' ' && line.front() != '\t')) {
    return false;
  }
  // Trim drops the blanks before the status and the trailing CR LF, so "HTTP/2 503 \r\n" leaves
  // just "503".
  line = Trim(line);
  // After the status only the end of the text or a blank may follow, so "200OK" fails while "200
  // OK" passes.
  return ReadDigits(&line, status) &&
         (line.empty() || line.front() == ' ' || line.front() == '\t');
}

}  // namespace

Response::Response() = default;

Response::~Response() = default;

void Response::MarkCompleted() {
  // A positive time already set by a "Date" header is kept. Only 0 or below is replaced by the
  // local clock.
  if (server_time_ <= 0)
    server_time_ = static_cast<int64_t>(std::time(nullptr));
  header_completed_ = true;
  body_completed_ = true;
}

void Response::MarkFailed() {
  header_completed_ = false;
  body_completed_ = false;
}

bool Response::ProcessHeader(const char* line, size_t length) {
  // A null line is treated as empty text. Empty text matches none of the branches below, so the
  // line is ignored.
  std::string_view text(line, line != nullptr ? length : 0);
  size_t colon = text.find(':');
  int status;
  // First: a reason phrase may hold a colon ("500 Internal: Error").
  if (ParseStatusLine(text, &status)) {
    // Each status line overwrites the status, so an interim "100 Continue" gives way to the final
    // status.
    status_ = status;
  } else if (colon != std::string_view::npos) {
    // emplace leaves an existing key untouched, so the first value of a name stays. Both sides are
    // trimmed: " X :  v \r\n" stores "X" with "v".
    auto [header, inserted] =
        headers_.emplace(std::string(Trim(text.substr(0, colon))),
                         std::string(Trim(text.substr(colon + 1))));
    // A repeated "Date" is ignored like any repeated header.
    if (inserted && header->first == "Date") {
      // curl_getdate returns -1 when it cannot parse the text, which leaves server_time as it was.
      time_t date = curl_getdate(header->second.c_str(), nullptr);
      if (date >= 0) server_time_ = static_cast<int64_t>(date);
    }
  } else if (text == "\r\n" || text == "\n") {
    // Only a line that is exactly a line break ends the header. A line holding only spaces is
    // ignored.
    header_completed_ = true;
  }
  return true;
}

bool Response::ProcessBody(const char* data, size_t length) {
  // body_size_ never exceeds kMaxBodySize, so the subtraction cannot wrap, and the test avoids
  // overflowing body_size_ + length. At exactly 10 MiB, any length above 0 fails and a length of 0
  // passes.
  if (length > kMaxBodySize - body_size_) {
    LogError("Response body exceeds %d bytes; transfer ended",
             static_cast<int>(kMaxBodySize));
    return false;
  }
  body_size_ += length;
  body_chunks_.emplace_back(data, length);
  return true;
}

void Response::GetBody(const char** data, size_t* size) {
  if (!body_chunks_.empty()) {
    // body_size_ counts every byte accepted, which is body_ plus the pending pieces, so one
    // reserve covers the whole join.
    body_.reserve(body_size_);
    for (const std::string& chunk : body_chunks_) body_ += chunk;
    // With the pieces cleared, later calls return the same buffer until ProcessBody adds more.
    body_chunks_.clear();
  }
  *data = body_.data();
  *size = body_.size();
}

// The view points into body_. A later ProcessBody followed by a join can reallocate body_, which
// makes an older view invalid.
std::string_view Response::body() {
  const char* data;
  size_t size;
  GetBody(&data, &size);
  return std::string_view(data, size);
}

const char* Response::GetHeader(const char* name) const {
  if (name == nullptr) return nullptr;
  // The lookup is an exact std::string comparison, so "x-padded" does not find "X-Padded".
  auto it = headers_.find(name);
  return it != headers_.end() ? it->second.c_str() : nullptr;
}

}  // namespace rest
}  // namespace firebase
