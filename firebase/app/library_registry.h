#ifndef FIREBASE_APP_LIBRARY_REGISTRY_H_
#define FIREBASE_APP_LIBRARY_REGISTRY_H_

#include <string>

namespace firebase {

// The client's own version, as reported in the user agent and logs.
inline constexpr char kFirebaseVersion[] = "12.0.0";

// The process-wide record of which client libraries, at which versions,
// make up the program, and the user-agent text composed from it
// ("name/version" pairs in byte order of the name, separated by blanks).
// The record goes away with the last app (see RemoveApp), and the next
// app registers the SDK libraries again.
//
// Thread-safety: every function takes the app registry's mutex.

// Records `library` at `version`. A known library at another non-empty
// version is logged as a warning and overridden. `platform_data` is
// accepted for callers of other platforms and ignored.
void RegisterLibrary(const std::string& library, const std::string& version,
                     void* platform_data = nullptr);

// A copy of the current user-agent text, taken under the lock, so that a
// library registered meanwhile on another thread cannot pull it away.
std::string GetUserAgent();

// Registers the client's own libraries unless the current record has them.
void RegisterSdkUsage(void* platform_data = nullptr);

// Forgets every library. Called when the last app is removed.
void DestroyLibraryRegistry();

}  // namespace firebase

#endif  // FIREBASE_APP_LIBRARY_REGISTRY_H_
