#ifndef FIREBASE_BROWSER_RECAPTCHA_PAGE_H_
#define FIREBASE_BROWSER_RECAPTCHA_PAGE_H_

#include <string>

namespace firebase {
namespace browser {

// The page that shows the reCAPTCHA widget in the system browser and posts
// the widget's token back to the loopback listener that served it.

// The widget's script by default; tests give a stand-in of their own.
inline constexpr char kRecaptchaScriptUrl[] =
    "https://www.google.com/recaptcha/api.js";

// Where the page posts its form, and the form's fields.
inline constexpr char kRecaptchaFormPath[] = "/verify";
inline constexpr char kRecaptchaSecretField[] = "secret";
inline constexpr char kRecaptchaTokenField[] = "token";

struct RecaptchaPage {
  std::string html;
  // Sent with the page: it may load scripts and frames from the script's
  // origin only (and, for Google's own script, the hosts its widget is
  // served from), run no inline script but its own (by nonce) and post
  // its form to the listener alone.
  std::string content_security_policy;
};

// What the page says and carries. Every text is escaped where it goes.
struct RecaptchaPageContent {
  std::string site_key;
  // An https URL, or plain http on the loopback interface (a local stand-in).
  std::string script_url = kRecaptchaScriptUrl;
  // Posted back with the token: the listener takes only the post that
  // carries it.
  std::string secret;
  // What the code is for: the phone number and the application's name.
  std::string phone_number;
  std::string title;
};

// The page, or an empty one (html empty) when the script URL is not one
// that IsAllowedEndpoint accepts or no nonce can be had.
//
// Thread-safety: reentrant.
RecaptchaPage MakeRecaptchaPage(const RecaptchaPageContent& content);

}  // namespace browser
}  // namespace firebase

#endif  // FIREBASE_BROWSER_RECAPTCHA_PAGE_H_
