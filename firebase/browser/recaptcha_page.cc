#include "firebase/browser/recaptcha_page.h"

#include "firebase/browser/endpoint_url.h"
#include "firebase/browser/oauth_crypto.h"
#include "firebase/browser/pages.h"

namespace firebase {
namespace browser {

namespace {

// Google's widget is served from more than the origin of api.js: its code
// from www.gstatic.com, its frames from www.google.com and, in some
// regions, recaptcha.google.com. A stand-in script brings nothing else.
constexpr char kGoogleScriptOrigin[] = "https://www.google.com";
constexpr char kGoogleScriptHosts[] = " https://www.gstatic.com";
constexpr char kGoogleFrameHosts[] = " https://recaptcha.google.com";

// The widget calls this function by name with its token.
constexpr char kCallbackName[] = "marrowstanzaVerified";

}  // namespace

RecaptchaPage MakeRecaptchaPage(const RecaptchaPageContent& content) {
  RecaptchaPage page;
  if (!IsAllowedEndpoint(content.script_url)) return page;
  const std::string origin = OriginOf(content.script_url);
  const std::string nonce = NewRandomToken(16);
  if (origin.empty() || nonce.empty()) return page;
  const bool google = origin == kGoogleScriptOrigin;
  page.content_security_policy =
      "default-src 'none'; script-src 'nonce-" + nonce + "' " + origin +
      (google ? kGoogleScriptHosts : "") + "; frame-src " + origin +
      (google ? kGoogleFrameHosts : "") + "; img-src " + origin +
      (google ? kGoogleScriptHosts : "") + "; connect-src " + origin +
      "; style-src 'unsafe-inline'; form-action 'self'; base-uri 'none'; "
      "frame-ancestors 'none'";
  const std::string title = EscapeHtml(content.title);
  // The token goes into the form, which goes to the listener: the only
  // inline script, allowed by its nonce.
  page.html =
      "<!doctype html><html><head><meta charset=\"utf-8\">"
      "<meta name=\"referrer\" content=\"no-referrer\">"
      "<title>Verify your phone number - " +
      title + "</title><script nonce=\"" + nonce + "\">function " +
      kCallbackName +
      "(token){var form=document.getElementById('verify');"
      "form.elements['" +
      kRecaptchaTokenField +
      "'].value=token;form.submit();}</script>"
      "<script nonce=\"" +
      nonce + "\" src=\"" + EscapeHtml(content.script_url) +
      "\" async defer></script></head>"
      "<body style=\"font-family:sans-serif;margin:3em\">"
      "<h1>Verify your phone number</h1><p>" +
      title + " will send a code by SMS to <b>" +
      EscapeHtml(content.phone_number) +
      "</b> once you have shown that you are not a robot.</p>"
      "<div class=\"g-recaptcha\" data-sitekey=\"" +
      EscapeHtml(content.site_key) + "\" data-callback=\"" + kCallbackName +
      "\"></div><form id=\"verify\" method=\"post\" action=\"" +
      kRecaptchaFormPath + "\"><input type=\"hidden\" name=\"" +
      kRecaptchaSecretField + "\" value=\"" + EscapeHtml(content.secret) +
      "\"><input type=\"hidden\" name=\"" + kRecaptchaTokenField +
      "\" value=\"\"></form><noscript><p>This page needs JavaScript."
      "</p></noscript></body></html>";
  return page;
}

}  // namespace browser
}  // namespace firebase
