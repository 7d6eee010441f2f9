/*
 * Builds the HTML that browser steps show. Every caller-given text passes through EscapeHtml,
 * which maps the five characters that could end an element or a quoted attribute to entities.
 */
#include "firebase/browser/pages.h"

namespace firebase {
namespace browser {

// Works one character at a time, so an "&" that arrives inside an entity is escaped again: "Ann &
// Bob's" becomes "Ann &amp; Bob&#39;s".
std::string EscapeHtml(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

// The heading is escaped twice, once for the title and once for the h1.
std::string MessagePage(const std::string& heading, const std::string& text) {
  return "<!doctype html><html><head><meta charset=\"utf-8\"><title>" +
         EscapeHtml(heading) +
         "</title></head><body style=\"font-family:sans-serif;margin:3em\">"
         "<h1>" +
         EscapeHtml(heading) + "</h1><p>" + EscapeHtml(text) +
         "</p></body></html>";
}

}  // namespace browser
}  // namespace firebase
