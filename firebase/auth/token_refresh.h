#ifndef FIREBASE_AUTH_TOKEN_REFRESH_H_
#define FIREBASE_AUTH_TOKEN_REFRESH_H_

#include <cstdint>
#include <string>

#include "firebase/auth/auth_error.h"
#include "firebase/futures/future.h"

namespace firebase {
namespace auth {

class Auth;
struct AuthData;
struct UserData;

// A token younger than this is renewed anyway when it expires within the
// margin; the refresher renews every interval while refresh is wanted.
constexpr int64_t kTokenExpiryMarginSeconds = 300;
constexpr int64_t kTokenRefreshIntervalMs = 58 * 60 * 1000;

struct GetTokenResult {
  AuthError error = kAuthErrorNone;
  std::string token;
};

// Whether `user`'s ID token must be renewed before use: asked for, absent,
// or expiring within the margin (by the Auth clock).
bool TokenNeedsRefresh(const UserData& user, bool force_refresh);

// The signed-in user's ID token, renewed first with the Secure Token
// service when TokenNeedsRefresh says so. Synchronous: the exchange runs
// on the calling thread (the Auth's worker), without the user-data lock.
// The new token is written only into the user it was asked for; when that
// user has gone meanwhile the result is kAuthErrorNoSignedInUser. With
// `notify` a changed token is told to the ID token listeners. A failure
// that says the user is gone signs the user out (the sign-out rule).
GetTokenResult GetTokenInternal(AuthData* auth_data, bool force_refresh,
                                bool notify);

// GetToken of the signed-in user, as its last result `operation` (the
// user's own, the refresher's or the function registry's): completes at
// once, on the calling thread, when the token needs no renewing; else a
// job on the worker renews it. Invalid (and the last result emptied) when
// nobody is signed in.
Future<std::string> StartGetToken(AuthData* auth_data, bool force_refresh,
                                  int operation);

// The token refresher of `auth`: a thread that, while somebody wants fresh
// tokens (ref_count > 0) and somebody is signed in, renews the token
// kTokenRefreshIntervalMs after the refresh listener last saw one. It
// starts after the first notification, once the stored user is loaded. It
// sends nothing itself: it starts GetToken on the worker and waits for it,
// so the worker must still run when the refresher is stopped.
void StartTokenRefresher(Auth* auth);
// Ends the thread and waits for it. Call before the worker is shut down.
void StopTokenRefresher(Auth* auth);

}  // namespace auth
}  // namespace firebase

#endif  // FIREBASE_AUTH_TOKEN_REFRESH_H_
