#ifndef FIREBASE_AUTH_RECAPTCHA_STEP_H_
#define FIREBASE_AUTH_RECAPTCHA_STEP_H_

#include <cstdint>
#include <functional>
#include <string>

#include "firebase/auth/auth_error.h"
#include "firebase/auth/provider_settings.h"
#include "firebase/browser/redirect_listener.h"

namespace firebase {
namespace auth {

// The script the reCAPTCHA page loads: Google's widget, unless a test has
// set a stand-in (an https URL, or http on the loopback interface). A
// setting of code alone, which no file or variable reaches. Empty restores
// Google's. Thread-safety: both may be called from any thread.
void SetRecaptchaScriptUrlForTesting(const std::string& url);
std::string RecaptchaScriptUrl();

// With the emulator in use, phone verifications skip the reCAPTCHA step,
// unless a test asks for it here (to run the step against a fake service
// reached as an emulator). A setting of code alone, as above.
void SetRecaptchaStepWithEmulatorForTesting(bool with_emulator);
bool RecaptchaStepWithEmulator();

// The reCAPTCHA step of a phone verification in the system browser: a
// loopback listener on 127.0.0.1 serves, at a one-time start address, a
// page with the widget for the project's site key; the page posts the
// widget's token back with a secret of this step (compared in constant
// time). A post with another secret is refused and the step goes on
// waiting. The browser is the one of the "desktop_sign_in" settings, and
// so is the time limit. No log line names the token, the secret or the
// number.
//
// Thread-safety: used by one thread, whose rest::internal::ThreadPoller
// it sleeps in: another thread ends the wait with that poller's Signal
// after making `stop` answer true.
class RecaptchaStep {
 public:
  struct Outcome {
    AuthError error = kAuthErrorNone;
    std::string message;
    std::string token;
  };

  RecaptchaStep(BrowserStepSettings settings, std::function<bool()> stop);
  ~RecaptchaStep();
  RecaptchaStep(const RecaptchaStep&) = delete;
  RecaptchaStep& operator=(const RecaptchaStep&) = delete;

  // Shows the page for `phone_number` and waits for the token. Fails with
  // kAuthErrorSessionExpired when the time limit passes, kAuthErrorCancelled
  // when `stop` answers true, kAuthErrorInvalidAppCredential when the start
  // address is asked for twice (another program may know the secret) or
  // the post carries no token, kAuthErrorFailure when the listener or the
  // browser cannot be had.
  Outcome GetToken(const std::string& site_key,
                   const std::string& phone_number);

  // Tells the browser at its last address whether the code was sent (or
  // why not), then closes the listener.
  void Finish(bool code_sent, const std::string& message);

 private:
  const BrowserStepSettings settings_;
  const std::function<bool()> stop_;
  browser::RedirectListener listener_;
  std::string phone_number_;
};

}  // namespace auth
}  // namespace firebase

#endif  // FIREBASE_AUTH_RECAPTCHA_STEP_H_
