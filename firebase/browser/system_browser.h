#ifndef FIREBASE_BROWSER_SYSTEM_BROWSER_H_
#define FIREBASE_BROWSER_SYSTEM_BROWSER_H_

#include <string>
#include <vector>

namespace firebase {
namespace browser {

// Opens `url` (an http or https URL) in a browser and returns without
// waiting for it:
// - `program` not empty: that program (element 0, looked up on PATH when it
//   has no folder) with the other elements as its first arguments and the
//   URL as the last one;
// - otherwise the system's browser: on Linux each entry of $BROWSER (a
//   colon-separated list of commands split at blanks, "%s" standing for
//   the URL, else the URL appended) in turn, then xdg-open; on Windows
//   the URL's handler through ShellExecuteW.
// No shell ever sees the URL or the command: outside text cannot change
// what runs. The browser's standard streams go to the null device, and it
// gets no other descriptor or handle of this process (its connections,
// files, the listener).
// False with `error` when nothing could be started.
//
// Thread-safety: reentrant.
bool OpenInBrowser(const std::vector<std::string>& program,
                   const std::string& url, std::string* error);

}  // namespace browser
}  // namespace firebase

#endif  // FIREBASE_BROWSER_SYSTEM_BROWSER_H_
