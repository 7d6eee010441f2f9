#ifndef FIREBASE_UTIL_APP_DATA_DIR_H_
#define FIREBASE_UTIL_APP_DATA_DIR_H_

#include <string>

#include "firebase/util/native_text.h"

namespace firebase {

// The folder `app_name` under the user's local application data folder
// (Windows: the known folder LocalAppData; elsewhere $XDG_DATA_HOME, else
// $HOME/.local/share), as a UTF-8 path with "/" as separator. `app_name`
// may name nested folders ("a/b"); each of its parts must be a plain name,
// so that the result never leaves the data folder. With `should_create`
// every missing folder on the way is created. Empty on failure, with the
// reason in `error` when it is not null.
//
// Thread-safety: reentrant (reads the environment).
std::string AppDataDir(const char* app_name, bool should_create = true,
                       std::string* error = nullptr);

// Creates the folder `path` unless a folder of that name exists; its parent
// must exist. False when it cannot be created or something other than a
// folder has the name, with the reason in `error` when it is not null.
bool EnsureDirectory(const NativeString& path, std::string* error = nullptr);

// The local application data folder itself, created first when `create`
// is set and it is missing. False on failure, with the reason in `error`.
bool LocalAppDataFolder(bool create, NativeString* folder, std::string* error);

}  // namespace firebase

#endif  // FIREBASE_UTIL_APP_DATA_DIR_H_
