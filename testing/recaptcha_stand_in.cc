/*
 * Serves a replacement for the reCAPTCHA script from a local four-worker server. For the object's
 * lifetime it points the auth library at that server and turns on the reCAPTCHA step under the
 * emulator. The destructor turns the step off and sets the script URL back to empty, so the two
 * test settings follow the object's lifetime. RecaptchaBrowser adds the same token as a posted
 * option when only fetch_browser is available.
 */
#include "testing/recaptcha_stand_in.h"

#include "firebase/auth/recaptcha_step.h"
#include "testing/provider_sign_in.h"

namespace firebase {
namespace test {

namespace {

constexpr char kScriptPath[] = "/recaptcha/api.js";

// Calls the widget's callback once the page is there, as Google's script
// does once the user has solved the challenge.
std::string Script() {
  // The token is spliced into a JavaScript string literal without escaping. While the page is
  // still loading, the script waits for DOMContentLoaded so that the widget element exists.
  return std::string(
             "(function () {\n"
             "  function solve() {\n"
             "    var widget = document.querySelector('.g-recaptcha');\n"
             "    window[widget.getAttribute('data-callback')]('") +
         kStandInRecaptchaToken +
         "');\n"
         "  }\n"
         "  if (document.readyState === 'loading') {\n"
         "    document.addEventListener('DOMContentLoaded', solve);\n"
         "  } else {\n"
         "    solve();\n"
         "  }\n"
         "})();\n";
}

}  // namespace

RecaptchaStandIn::RecaptchaStandIn() : server_(4) {
  HttpReply script;
  script.body = Script();
  script.content_type = "text/javascript";
  // The reply is registered before the library learns the URL, so the first fetch already finds
  // the script.
  server_.SetReply("GET", kScriptPath, script);
  auth::SetRecaptchaScriptUrlForTesting(server_.Url(kScriptPath));
  auth::SetRecaptchaStepWithEmulatorForTesting(true);
}

RecaptchaStandIn::~RecaptchaStandIn() {
  auth::SetRecaptchaStepWithEmulatorForTesting(false);
  auth::SetRecaptchaScriptUrlForTesting("");
}

std::vector<std::string> RecaptchaBrowser(const std::string& dom_out) {
  std::vector<std::string> browser = TestBrowser(dom_out);
  if (!RealBrowserAvailable()) {
    browser.push_back(std::string("--post-token=") + kStandInRecaptchaToken);
  }
  return browser;
}

}  // namespace test
}  // namespace firebase
