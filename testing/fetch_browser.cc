// A stand-in browser for sign-in tests and benchmarks where no real one
// runs (Windows under Wine), or where its start would blur a measurement:
// fetches the URL with libcurl, follows the redirects at once, and writes
// the last page's body.
//
//   fetch_browser [--dom-out=FILE] [--trace-out=FILE] [--fds-out=FILE]
//                 [--idle] [--post-token=TOKEN [--forge-first]] URL
//
// --trace-out: the URL it was given and the address it ended on, one per
// line ("given <url>", "ended <url>").
// --post-token: the page is a reCAPTCHA page: post its form as the
// widget's callback would, with TOKEN, and follow the redirects. With
// --forge-first a post with a wrong secret goes first, as another program
// would send it ("forged <status>" in the trace).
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

// The value of the attribute `name` of the first element holding
// `marker`, as the page writes it (the secrets and paths used here need
// no unescaping).
std::string Attribute(const std::string& page, const std::string& marker,
                      const std::string& name) {
  size_t at = page.find(marker);
  if (at == std::string::npos) return "";
  size_t tag = page.rfind('<', at);
  size_t end = page.find('>', at);
  if (tag == std::string::npos || end == std::string::npos) return "";
  std::string element = page.substr(tag, end - tag);
  size_t value = element.find(" " + name + "=\"");
  if (value == std::string::npos) return "";
  value += name.size() + 3;
  return element.substr(value, element.find('"', value) - value);
}

// The origin of an http URL ("http://host:port").
std::string OriginOf(const std::string& url) {
  size_t slash = url.find('/', url.find("//") + 2);
  return url.substr(0, slash);
}

// Sends `form` to `url` and follows the redirects; the status of the last
// answer, its body into `body` and its address into `ended`.
long PostForm(CURL* curl, const std::string& url, const std::string& form,
              std::string* body, std::string* ended) {
  body->clear();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form.c_str());
  // After the 303 the browser asks for /done with a GET.
  curl_easy_setopt(curl, CURLOPT_POSTREDIR, 0L);
  curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  char* last = nullptr;
  curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &last);
  *ended = last != nullptr ? last : "";
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  return status;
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
  std::string out_path, trace_path, fds_path, token;
  bool idle = false, forge = false;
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
    } else if (std::strncmp(argv[i], "--post-token=", 13) == 0) {
      token = argv[i] + 13;
    } else if (std::strcmp(argv[i], "--forge-first") == 0) {
      forge = true;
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
  char* effective = nullptr;
  curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
  std::string ended = effective != nullptr ? effective : "";
  std::string trace = std::string("given ") + url + "\n";
  if (code == CURLE_OK && !token.empty()) {
    const std::string secret = Attribute(body, "name=\"secret\"", "value");
    const std::string action =
        OriginOf(ended) + Attribute(body, "method=\"post\"", "action");
    if (forge) {
      long refused =
          PostForm(curl, action, "secret=forged&token=" + token, &body, &ended);
      trace += "forged " + std::to_string(refused) + "\n";
    }
    PostForm(curl, action, "secret=" + secret + "&token=" + token, &body,
             &ended);
  }
  trace += "ended " + ended + "\n";
  curl_easy_cleanup(curl);
  curl_global_cleanup();
  WriteFile(trace_path, trace);
  WriteFile(out_path, body);
  return code == CURLE_OK ? 0 : 1;
}
