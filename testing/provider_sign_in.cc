/*
 * Builds what the browser sign-in tests pass to the library: the browser command line, the
 * services configuration JSON that embeds it, and small loopback helpers. TestBrowser, IdleBrowser
 * and FetchBrowser return argument vectors. SignInConfig and BrowserStepConfig write such a vector
 * into the "browser" array through JsonList. RedirectPort and SendAndClose let a test reach the
 * loopback redirect listener directly. WaitForFileText polls for a file the browser writes, such
 * as the `dom_out` page.
 */
#include "testing/provider_sign_in.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace firebase {
namespace test {

namespace {

// Escapes only '"' and '\\' and copies every other character unchanged, control characters
// included; for example say "hi" becomes "say \"hi\"" with its outer quotes.
std::string Json(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

std::string JsonList(const std::vector<std::string>& list) {
  std::string out = "[";
  for (const std::string& entry : list) {
    // A comma goes before every entry but the first, since the string holds more than "[" once an
    // entry is in. An empty list gives "[]".
    if (out.size() > 1) out += ",";
    out += Json(entry);
  }
  return out + "]";
}

// A program path as the system that runs it spells it: under Wine the
// build's Unix paths live on drive Z:.
std::string ProgramPath(const std::string& path) {
#if defined(_WIN32)
  // For example "/tmp/b/fetch" becomes "Z:\tmp\b\fetch".
  std::string windows("Z:");
  for (char c : path) windows.push_back(c == '/' ? '\\' : c);
  return windows;
#else
  return path;
#endif
}

}  // namespace

bool RealBrowserAvailable() {
#if defined(_WIN32)
  return false;
#else
  // The shell check runs once per process and the static keeps its answer, so a browser installed
  // during the run is not noticed.
  static const bool available =
      std::system("command -v chromium >/dev/null 2>&1") == 0;
  return available;
#endif
}

std::vector<std::string> TestBrowser(const std::string& dom_out) {
  std::vector<std::string> browser;
  if (RealBrowserAvailable()) {
    browser.push_back(MARROWSTANZA_HEADLESS_BROWSER);
  } else {
    browser.push_back(ProgramPath(MARROWSTANZA_FETCH_BROWSER));
  }
  // The page option goes last, after the program path.
  if (!dom_out.empty()) browser.push_back("--dom-out=" + dom_out);
  return browser;
}

std::vector<std::string> IdleBrowser() { return FetchBrowser({"--idle"}); }

std::vector<std::string> FetchBrowser(const std::vector<std::string>& options) {
  std::vector<std::string> browser = {ProgramPath(MARROWSTANZA_FETCH_BROWSER)};
  browser.insert(browser.end(), options.begin(), options.end());
  return browser;
}

int RedirectPort(const std::string& redirect_uri) {
  size_t colon = redirect_uri.find(':', sizeof("http://") - 1);
  if (colon == std::string::npos) return 0;
  return std::atoi(redirect_uri.c_str() + colon + 1);
}

void SendAndClose(int port, const std::string& bytes) {
  CURL* curl = curl_easy_init();
  std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // With CONNECT_ONLY, perform only opens the TCP connection and sends no HTTP request, so the
  // bytes go out raw through curl_easy_send.
  curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
  if (curl_easy_perform(curl) == CURLE_OK) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      size_t now = 0;
      CURLcode code =
          curl_easy_send(curl, bytes.data() + sent, bytes.size() - sent, &now);
      // CURLE_AGAIN means the socket is not ready yet, and the loop tries again. Any other error
      // gives up on the rest of the bytes.
      if (code != CURLE_OK && code != CURLE_AGAIN) break;
      sent += now;
    }
  }
  // Cleanup closes the connection without reading anything that came back.
  curl_easy_cleanup(curl);
}

std::string SignInConfig(const std::string& provider_id,
                         const FakeOAuthProvider& fake,
                         const std::vector<std::string>& browser,
                         int timeout_seconds, bool oauth2,
                         const std::string& client_secret) {
  std::string provider = "\"client_id\":" + Json(fake.client_id());
  if (!client_secret.empty()) {
    provider += ",\"client_secret\":" + Json(client_secret);
  }
  // With `oauth2`, the endpoints are "/authorize" and "/token" under the fake's issuer. Otherwise
  // only the issuer is written. The client secret is left out when it is empty.
  if (oauth2) {
    provider +=
        ",\"authorization_endpoint\":" + Json(fake.issuer() + "/authorize") +
        ",\"token_endpoint\":" + Json(fake.issuer() + "/token");
  } else {
    provider += ",\"issuer\":" + Json(fake.issuer());
  }
  // Every caller string is quoted through Json. `provider` is already a list of members and goes
  // in between braces as it is.
  return "{\"project_info\":{\"project_id\":\"demo-marrowstanza\"},"
         "\"desktop_sign_in\":{\"browser\":" +
         JsonList(browser) +
         ",\"timeout_seconds\":" + std::to_string(timeout_seconds) +
         ",\"title\":\"Marrowstanza Tests\",\"providers\":{" +
         Json(provider_id) + ":{" + provider + "}}}}";
}

std::string BrowserStepConfig(const std::vector<std::string>& browser,
                              int timeout_seconds) {
  return "{\"project_info\":{\"project_id\":\"demo-marrowstanza\"},"
         "\"desktop_sign_in\":{\"browser\":" +
         JsonList(browser) +
         ",\"timeout_seconds\":" + std::to_string(timeout_seconds) +
         ",\"title\":\"Marrowstanza Tests\"}}";
}

// Returns as soon as the file opens, which can be before its writer has finished. It polls every
// 20 ms, and with `seconds` at zero or less it returns empty at once.
std::string WaitForFileText(const std::string& path, int seconds) {
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream file(path, std::ios::binary);
    if (file) {
      std::stringstream text;
      text << file.rdbuf();
      return text.str();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::string();
}

}  // namespace test
}  // namespace firebase
