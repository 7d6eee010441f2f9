// A stand-in browser for sign-in tests where no real one runs (Windows
// under Wine): fetches the URL with libcurl, follows the redirects to the
// loopback listener, and writes the last page's body.
//
//   fetch_browser [--dom-out=FILE] [--idle] URL
//
// --idle: start and end without fetching (a browser the user never
// finishes in).
#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

size_t Append(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out_path;
  bool idle = false;
  const char* url = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--dom-out=", 10) == 0) {
      out_path = argv[i] + 10;
    } else if (std::strcmp(argv[i], "--idle") == 0) {
      idle = true;
    } else {
      url = argv[i];
    }
  }
  if (url == nullptr) return 2;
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
  curl_easy_cleanup(curl);
  curl_global_cleanup();
  if (!out_path.empty()) {
    // Whole or not at all, for readers that wait for the file.
    std::string part = out_path + ".part";
    if (std::FILE* file = std::fopen(part.c_str(), "wb")) {
      std::fwrite(body.data(), 1, body.size(), file);
      std::fclose(file);
      std::remove(out_path.c_str());
      std::rename(part.c_str(), out_path.c_str());
    }
  }
  return code == CURLE_OK ? 0 : 1;
}
