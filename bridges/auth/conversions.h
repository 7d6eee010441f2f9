#ifndef BRIDGES_AUTH_CONVERSIONS_H_
#define BRIDGES_AUTH_CONVERSIONS_H_

#include <map>
#include <string>

#include "bridges/auth/host_api.h"
#include "bridges/auth/records.h"
#include "firebase/auth/action_code.h"
#include "firebase/auth/auth.h"
#include "firebase/auth/auth_error.h"
#include "firebase/auth/auth_result.h"
#include "firebase/auth/user.h"
#include "firebase/futures/future.h"
#include "firebase/util/variant.h"
#include "platform/flutter/encodable_value.h"

namespace firebase_auth_windows {

// What the interface code receives for engine values: kebab-case error
// codes and the records and maps of the authentication channels.
//
// Thread-safety: every function may run on any thread; those taking a User
// read it through the engine's locks.

// The code the interface code knows for `error`; "unknown-error" for the
// values it has no code for (0, -1, 1, 25, 38, 59, 69 to 78, ...).
const char* ErrorCodeText(firebase::auth::AuthError error);

// [ErrorCodeText(error()), error_message() or "", null] of a failed future.
FlutterError FlutterErrorFromFuture(const firebase::Future<void>& future);

// The user's own data; every text present (empty rather than null),
// positions 8 and 9 null.
PigeonUserInfo UserInfoFromUser(const firebase::auth::User& user);
// One linked provider as a plain map of eight entries, in key order.
flutter::EncodableMap ProviderMap(
    const firebase::auth::UserInfoInterface& info);
// The user's linked providers, in order; empty when nobody is signed in.
flutter::EncodableList ProviderDataList(const firebase::auth::User& user);
PigeonUserDetails UserDetailsFromUser(const firebase::auth::User& user);
// The user with the sign-in's additional information (the new-user flag
// as the engine tells it); the credential record only after a sign-in
// through the browser.
PigeonUserCredential UserCredentialFromAuthResult(
    const firebase::auth::AuthResult& result);
// Only the user, with an empty provider list whatever the user has.
PigeonUserCredential UserCredentialFromUser(const firebase::auth::User& user);
// Only the token.
PigeonIdTokenResult IdTokenResultFromToken(const std::string& token);
// The operation as its enumerator's index; each address null when the
// engine has none.
PigeonActionCodeInfo ActionCodeInfoFromEngine(
    const firebase::auth::ActionCodeInfo& info);
flutter::EncodableList ProviderIdList(
    const firebase::auth::Auth::FetchProvidersResult& result);

// Numbers, booleans, strings and maps as themselves; blobs as byte
// arrays; null and vectors as null.
flutter::EncodableValue ValueFromVariant(const firebase::Variant& variant);
// Keys and values converted; a later key converting to an equal value
// replaces the earlier entry.
flutter::EncodableMap MapFromVariantMap(
    const std::map<firebase::Variant, firebase::Variant>& map);

}  // namespace firebase_auth_windows

#endif  // BRIDGES_AUTH_CONVERSIONS_H_
