#ifndef FIREBASE_BROWSER_PAGES_H_
#define FIREBASE_BROWSER_PAGES_H_

#include <string>

namespace firebase {
namespace browser {

// The pages a browser step shows. Thread-safety: pure functions.

// HTML text with &, <, >, " and ' escaped: fit for text and for an
// attribute value in double quotes.
std::string EscapeHtml(const std::string& text);

// A page of a heading and a line of text, both escaped.
std::string MessagePage(const std::string& heading, const std::string& text);

}  // namespace browser
}  // namespace firebase

#endif  // FIREBASE_BROWSER_PAGES_H_
