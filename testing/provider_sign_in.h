#ifndef TESTING_PROVIDER_SIGN_IN_H_
#define TESTING_PROVIDER_SIGN_IN_H_

#include <string>
#include <vector>

#include "testing/fake_oauth_provider.h"

namespace firebase {
namespace test {

// What the browser sign-in tests share.

// The browser program for the configuration: headless Chromium
// (testing/headless-browser) where it runs, else the stand-in
// fetch_browser; the final page goes to `dom_out` when not empty.
std::vector<std::string> TestBrowser(const std::string& dom_out = "");
// The stand-in that never comes back (a user who does not finish).
std::vector<std::string> IdleBrowser();
// The stand-in fetch_browser with `options` (see testing/fetch_browser.cc).
std::vector<std::string> FetchBrowser(const std::vector<std::string>& options);
// Whether TestBrowser is a real Chromium.
bool RealBrowserAvailable();

// A services configuration file whose "desktop_sign_in" section sends
// `provider_id` to `fake` (by issuer and discovery, or with `oauth2` by
// its endpoints as a plain OAuth 2 provider) with `browser`.
std::string SignInConfig(const std::string& provider_id,
                         const FakeOAuthProvider& fake,
                         const std::vector<std::string>& browser,
                         int timeout_seconds = 60, bool oauth2 = false,
                         const std::string& client_secret = "");

// A services configuration file whose "desktop_sign_in" section names
// only `browser`, the time limit and the title "Marrowstanza Tests" (what
// the reCAPTCHA step reads).
std::string BrowserStepConfig(const std::vector<std::string>& browser,
                              int timeout_seconds = 60);

// The port of a loopback redirect URI ("http://127.0.0.1:<port>/..."),
// or 0.
int RedirectPort(const std::string& redirect_uri);

// Sends `bytes` to 127.0.0.1:`port` and closes the connection at once,
// without reading an answer: a forger that does not wait.
void SendAndClose(int port, const std::string& bytes);

// Whether binding 127.0.0.1:`port` fails because somebody listens there
// (EADDRINUSE, WSAEADDRINUSE). Binds nothing when it does not.
bool LoopbackPortTaken(int port);

// The file's text once it exists, or empty after `seconds` (a hang
// guard, not a measurement).
std::string WaitForFileText(const std::string& path, int seconds = 30);

}  // namespace test
}  // namespace firebase

#endif  // TESTING_PROVIDER_SIGN_IN_H_
