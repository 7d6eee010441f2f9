#include "firebase/auth/recaptcha_step.h"

#include <utility>

#include "firebase/base/log.h"
#include "firebase/base/mutex.h"
#include "firebase/base/no_destructor.h"
#include "firebase/base/tick_count.h"
#include "firebase/browser/oauth_crypto.h"
#include "firebase/browser/pages.h"
#include "firebase/browser/recaptcha_page.h"
#include "firebase/browser/system_browser.h"

namespace firebase {
namespace auth {

namespace {

// After the token the browser asks for /done; the listener waits this
// long for it.
constexpr uint64_t kDoneLingerMs = 3000;

struct ScriptSetting {
  Mutex mutex;
  std::string url GUARDED_BY(mutex);
  bool with_emulator GUARDED_BY(mutex) = false;
};

// Built on first use and never destroyed, so the accessors still find it during shutdown.
ScriptSetting& Script() {
  static NoDestructor<ScriptSetting> setting;
  return *setting;
}

// Leaves the token empty; cancellations pass an empty message, as there is nothing to show.
RecaptchaStep::Outcome Failure(AuthError error, std::string message) {
  RecaptchaStep::Outcome outcome;
  outcome.error = error;
  outcome.message = std::move(message);
  return outcome;
}

}  // namespace

void SetRecaptchaScriptUrlForTesting(const std::string& url) {
  MutexLock lock(Script().mutex);
  Script().url = url;
}

std::string RecaptchaScriptUrl() {
  MutexLock lock(Script().mutex);
  // An empty override means no test set one, so the built-in widget address is returned.
  return Script().url.empty() ? browser::kRecaptchaScriptUrl : Script().url;
}

void SetRecaptchaStepWithEmulatorForTesting(bool with_emulator) {
  MutexLock lock(Script().mutex);
  Script().with_emulator = with_emulator;
}

bool RecaptchaStepWithEmulator() {
  MutexLock lock(Script().mutex);
  return Script().with_emulator;
}

RecaptchaStep::RecaptchaStep(BrowserStepSettings settings,
                             std::function<bool()> stop)
    : settings_(std::move(settings)), stop_(std::move(stop)) {}

RecaptchaStep::~RecaptchaStep() = default;

RecaptchaStep::Outcome RecaptchaStep::GetToken(
    const std::string& site_key, const std::string& phone_number) {
  // Fixed before the listener and the browser are set up, so the limit counts from the call: with
  // the default 300000 ms, a call at tick 1000 gives up at tick 301000.
  const uint64_t deadline =
      GetTickCountMs() + static_cast<uint64_t>(settings_.timeout_ms);
  phone_number_ = phone_number;
  // 127.0.0.1 only: it is the address the project lists among its
  // authorized domains, and [::1] would be another.
  if (!listener_.Open({browser::LoopbackFamily::kIpv4})) {
    return Failure(kAuthErrorFailure,
                   "No loopback port could be opened for the phone "
                   "verification.");
  }
  browser::RecaptchaPageContent content;
  content.site_key = site_key;
  content.script_url = RecaptchaScriptUrl();
  // New for each call: only a post carrying this secret ends the wait, so a token from any other
  // page is not taken.
  content.secret = browser::NewRandomToken();
  content.phone_number = phone_number;
  content.title = settings_.title;
  browser::RecaptchaPage page = browser::MakeRecaptchaPage(content);
  // An empty secret means no random bytes could be had; either failure returns before the browser
  // is opened.
  if (content.secret.empty() || page.html.empty()) {
    return Failure(kAuthErrorFailure,
                   "The reCAPTCHA page could not be made (no secure random "
                   "source, or a script address that is refused).");
  }
  // The browser's command line is readable by other local users: it names
  // the one-time start address, and only the page holds the secret.
  listener_.ServeStartPage(std::move(page.html),
                           std::move(page.content_security_policy));
  // Asked again before the browser starts, so a cancellation during setup opens no window.
  if (stop_()) return Failure(kAuthErrorCancelled, "");
  const std::string origin = listener_.origin();
  std::string why;
  if (!browser::OpenInBrowser(settings_.browser, origin + "/start", &why)) {
    return Failure(kAuthErrorFailure,
                   "The browser could not be opened for the phone "
                   "verification: " +
                       why);
  }
  LogInfo("Phone verification: waiting for the browser at %s", origin.c_str());
  browser::RedirectCallback form;
  switch (listener_.Wait({"POST", browser::kRecaptchaFormPath,
                          browser::kRecaptchaSecretField, content.secret},
                         deadline, stop_, &form)) {
    case browser::RedirectListener::Outcome::kCallback:
      break;
    case browser::RedirectListener::Outcome::kStopped:
      return Failure(kAuthErrorCancelled, "");
    case browser::RedirectListener::Outcome::kTimedOut:
      return Failure(kAuthErrorSessionExpired,
                     "The phone number was not verified in the browser in "
                     "time.");
    case browser::RedirectListener::Outcome::kStartRepeated:
      return Failure(kAuthErrorInvalidAppCredential,
                     "The verification page was asked for twice, so another "
                     "program may know this verification; it was ended.");
    case browser::RedirectListener::Outcome::kFailed:
      return Failure(kAuthErrorFailure,
                     "The phone verification's loopback listener failed.");
  }
  Outcome outcome;
  outcome.token = form.Get(browser::kRecaptchaTokenField);
  // A form whose fields repeat is refused even when the token field has a value.
  if (outcome.token.empty() || form.repeated_parameter) {
    return Failure(kAuthErrorInvalidAppCredential,
                   "The browser sent no reCAPTCHA token.");
  }
  LogInfo("Phone verification: the browser sent its reCAPTCHA token");
  return outcome;
}

// Both replies give the browser kDoneLingerMs (3000 ms) to ask for /done; a failure shows the
// caller's `message` with status 400.
void RecaptchaStep::Finish(bool code_sent, const std::string& message) {
  if (code_sent) {
    listener_.Finish(
        200,
        browser::MessagePage("Phone number verified",
                             "The number " + phone_number_ +
                                 " is verified and " + settings_.title +
                                 " has sent the code. You can close this "
                                 "window."),
        GetTickCountMs() + kDoneLingerMs, stop_);
  } else {
    listener_.Finish(400, browser::MessagePage("Verification failed", message),
                     GetTickCountMs() + kDoneLingerMs, stop_);
  }
}

}  // namespace auth
}  // namespace firebase
