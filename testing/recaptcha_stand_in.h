#ifndef TESTING_RECAPTCHA_STAND_IN_H_
#define TESTING_RECAPTCHA_STAND_IN_H_

#include <string>
#include <vector>

#include "testing/test_http_server.h"

namespace firebase {
namespace test {

// What the reCAPTCHA step's tests share.

// The token the stand-in widget hands to the page's callback, and the one
// fetch_browser posts in its place.
inline constexpr char kStandInRecaptchaToken[] = "03AFcWeA-stand_in.token-1";

// A stand-in for Google's reCAPTCHA script on a local test server: it
// finds the page's widget and calls its callback with
// kStandInRecaptchaToken, as the real widget does once the user has
// solved it. While the object lives, the reCAPTCHA page loads it, and
// phone verifications take the reCAPTCHA step even with the emulator (or a
// fake service reached as one) in use.
//
// Thread-safety: one owner; the settings it changes are process-wide.
class RecaptchaStandIn {
 public:
  RecaptchaStandIn();
  ~RecaptchaStandIn();
  RecaptchaStandIn(const RecaptchaStandIn&) = delete;
  RecaptchaStandIn& operator=(const RecaptchaStandIn&) = delete;

  // How often the script was fetched.
  size_t script_requests() const { return server_.request_count(); }

 private:
  TestHttpServer server_;
};

// The browser for the reCAPTCHA page: headless Chromium, running the
// stand-in script, where it runs; else fetch_browser posting the same
// token. The last page goes to `dom_out` when not empty.
std::vector<std::string> RecaptchaBrowser(const std::string& dom_out = "");

}  // namespace test
}  // namespace firebase

#endif  // TESTING_RECAPTCHA_STAND_IN_H_
