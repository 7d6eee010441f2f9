// A stand-in browser for sign-in tests and benchmarks where no real one
// runs (Windows under Wine), or where its start would blur a measurement:
// fetches the URL with libcurl, follows the redirects at once, and writes
// the last page's body.
//
//   fetch_browser [--dom-out=FILE] [--trace-out=FILE] [--fds-out=FILE]
//                 [--idle] URL
//
// --trace-out: the URL it was given and the address it ended on, one per
// line ("given <url>", "ended <url>").
// --fds-out: the descriptors it found open at its start, before it opened
// any of its own (POSIX; nothing on Windows).
// --idle: start and end without fetching (a browser the user never
// finishes in).
#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "testing/fetch_browser_fds.h"

namespace {

size_t Append(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// Whole or not at all, for readers that wait for the file.
void WriteFile(const std::string& path, const std::string& text) {
  if (path.empty()) return;
  std::string part = path + ".part";
  if (std::FILE* file = std::fopen(part.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    std::remove(path.c_str());
    std::rename(part.c_str(), path.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // First, before this program opens anything.
  const std::string inherited = firebase::test::OpenDescriptorList();
  std::string out_path, trace_path, fds_path;
  bool idle = false;
  const char* url = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--dom-out=", 10) == 0) {
      out_path = argv[i] + 10;
    } else if (std::strncmp(argv[i], "--trace-out=", 12) == 0) {
      trace_path = argv[i] + 12;
    } else if (std::strncmp(argv[i], "--fds-out=", 10) == 0) {
      fds_path = argv[i] + 10;
    } else if (std::strcmp(argv[i], "--idle") == 0) {
      idle = true;
    } else {
      url = argv[i];
    }
  }
  if (url == nullptr) return 2;
  WriteFile(fds_path, inherited);
  if (idle) return 0;
  curl_global_init(CURL_GLOBAL_DEFAULT);
  CURL* curl = curl_easy_init();
  std::string body;
  curl_easy_setopt(curl, CURLOPT_URL, url);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Append);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  CURLcode code = curl_easy_perform(curl);
  char* ended = nullptr;
  curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &ended);
  std::string trace = std::string("given ") + url + "\nended " +
                      (ended != nullptr ? ended : "") + "\n";
  curl_easy_cleanup(curl);
  curl_global_cleanup();
  WriteFile(trace_path, trace);
  WriteFile(out_path, body);
  return code == CURLE_OK ? 0 : 1;
}
