#ifndef BRIDGES_AUTH_ENGINE_ARGUMENTS_H_
#define BRIDGES_AUTH_ENGINE_ARGUMENTS_H_

#include <string>

#include "bridges/auth/host_api.h"
#include "bridges/auth/records.h"
#include "firebase/auth/action_code.h"
#include "firebase/auth/auth.h"
#include "firebase/auth/credential.h"
#include "firebase/auth/phone_verification.h"
#include "firebase/auth/user.h"
#include "platform/flutter/encodable_value.h"

namespace firebase_auth_windows {

// The engine's arguments made from what the interface code sends:
// credentials from credential maps, federated providers and profile
// updates.
//
// Thread-safety: plain functions; the credential conversions write their
// notices on standard output.

// The keys of the credential maps.
inline constexpr char kSignInMethodKey[] = "signInMethod";
inline constexpr char kProviderIdKey[] = "providerId";
inline constexpr char kEmailKey[] = "email";
inline constexpr char kSecretKey[] = "secret";
inline constexpr char kIdTokenKey[] = "idToken";
inline constexpr char kAccessTokenKey[] = "accessToken";
inline constexpr char kRawNonceKey[] = "rawNonce";
inline constexpr char kVerificationIdKey[] = "verificationId";
inline constexpr char kSmsCodeKey[] = "smsCode";
inline constexpr char kEmailLinkKey[] = "emailLink";
// A phone credential kept by the plugin (KeepPhoneCredential).
inline constexpr char kTokenKey[] = "token";

// A credential map turned into an engine credential, or the answer to give
// when it cannot be (a required key missing or not a string, a token the
// sign-in method needs absent): [text, "Error", null], before the engine is
// asked. "emailLink" takes the address under "email" and the link under
// "emailLink". "phone" takes "verificationId" and "smsCode", or the
// integer "token" of a credential the plugin keeps (taken away by this
// use; a token not kept, or no longer, answers ["invalid-credential",
// text, null]). Sign-in methods this host does not know give the invalid
// Credential(), which the engine refuses.
ErrorOr<firebase::auth::Credential> CredentialFromMap(
    const flutter::EncodableMap& input);

// For a phone-number update: as CredentialFromMap, and the map must name
// the "phone" sign-in method.
ErrorOr<firebase::auth::Credential> PhoneCredentialFromMap(
    const flutter::EncodableMap& input);

// The engine's options of a verifyPhoneNumber request: the number (empty
// when absent), the time-out, the testing code; either multi-factor field
// asks for a second factor. The resending token is not used: a code is
// sent again by asking again.
firebase::auth::PhoneVerificationOptions PhoneVerificationOptionsFromPigeon(
    const PigeonVerifyPhoneNumberRequest& request);

// Provider id, the string scopes in order and the string-to-string custom
// parameters; other elements are skipped.
firebase::auth::FederatedOAuthProvider ProviderFromPigeon(
    const PigeonSignInProvider& sign_in_provider);

// Every field as the engine takes it; an absent text is empty.
firebase::auth::ActionCodeSettings ActionCodeSettingsFromPigeon(
    const PigeonActionCodeSettings& settings);

// The settings for a sign-in link, or the argument error to answer
// ([text, "Error", null], before the engine is asked) when they do not
// have the link finished in the app.
ErrorOr<firebase::auth::ActionCodeSettings> SignInLinkSettingsFromPigeon(
    const PigeonActionCodeSettings& settings);

firebase::auth::AuthSettings AuthSettingsFromPigeon(
    const PigeonFirebaseAuthSettings& settings);

// A value for each field whose change flag is set (a null value clears the
// field: the empty text), null for the others (left alone). The texts
// point into `profile`, which must outlive the result.
firebase::auth::UserProfile ProfileFromPigeon(const PigeonUserProfile& profile);

}  // namespace firebase_auth_windows

#endif  // BRIDGES_AUTH_ENGINE_ARGUMENTS_H_
