#ifndef FIREBASE_AUTH_AUTH_H_
#define FIREBASE_AUTH_AUTH_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "firebase/app/app_initializer.h"
#include "firebase/auth/action_code.h"
#include "firebase/auth/auth_error.h"
#include "firebase/auth/auth_result.h"
#include "firebase/auth/credential.h"
#include "firebase/auth/phone_verification.h"
#include "firebase/auth/user.h"
#include "firebase/base/mutex.h"
#include "firebase/futures/future.h"

namespace firebase {
class App;

namespace auth {

class Auth;
struct AuthData;
struct ListenerRegistration;

// The refusal of SendSignInLinkToEmail when the settings do not have the
// link finished in the app.
extern const char kSignInLinkNeedsCodeInAppMessage[];

// Settings an app gives its Auth, kept for the phone-number flows, which
// read them. user_access_group names a keychain group on Apple systems and
// means nothing on the desktop: kept, never read.
struct AuthSettings {
  bool app_verification_disabled_for_testing = false;
  std::string user_access_group;
  std::string phone_number;
  std::string sms_code;
  std::optional<bool> force_recaptcha_flow;
};

// Told when somebody signs in or out. A listener may be registered with
// several Auth objects; destroying it unregisters it from all of them.
//
// Thread-safety: OnAuthStateChanged runs on the thread that caused the
// change (the Auth's worker thread for network results, the caller's for
// SignOut and for the call at registration) with the Auth's listener lock
// held; it may add and remove listeners. The destructor of this base runs
// after the derived part is gone, so a listener that another thread may
// be notifying is removed explicitly before it is destroyed. A listener
// must not be destroyed while an Auth it is registered with is being
// deleted on another thread.
class AuthStateListener {
 public:
  AuthStateListener() = default;
  virtual ~AuthStateListener();
  AuthStateListener(const AuthStateListener&) = delete;
  AuthStateListener& operator=(const AuthStateListener&) = delete;

  virtual void OnAuthStateChanged(Auth* auth) = 0;

 private:
  friend struct ListenerRegistration;
  Mutex mutex_;               // Guards auths_.
  std::vector<Auth*> auths_;  // Where this listener is registered.
};

// Told when the signed-in user's ID token changes (sign-in, refresh,
// sign-out). As AuthStateListener otherwise.
class IdTokenListener {
 public:
  IdTokenListener() = default;
  virtual ~IdTokenListener();
  IdTokenListener(const IdTokenListener&) = delete;
  IdTokenListener& operator=(const IdTokenListener&) = delete;

  virtual void OnIdTokenChanged(Auth* auth) = 0;

 private:
  friend struct ListenerRegistration;
  Mutex mutex_;
  std::vector<Auth*> auths_;
};

// The authentication service of one App: signs users in and out against
// the Identity Toolkit and Secure Token services (or a local emulator),
// keeps the signed-in user, and tells listeners of every change.
//
// Every operation returns at once with a Future that completes on the
// Auth's worker thread (argument errors complete it at once, on the
// caller's thread). Operations run one at a time, in order of call. The
// last future of each operation stays available as its LastResult.
//
// Thread-safety: every member may be called from any thread, except that
// the destructor must not run on the worker thread or inside a listener.
class Auth {
 public:
  struct FetchProvidersResult {
    std::vector<std::string> providers;
  };

  // The Auth of `app`, created on first use; init_result_out (when not
  // null) gets kInitResultSuccess. Null only when app is null.
  static Auth* GetAuth(App* app, InitResult* init_result_out = nullptr);

  // Waits for registry calls in progress, cancels the transfers in flight
  // (their operations fail with kAuthErrorNetworkRequestFailed), waits a
  // few seconds at most for pending operations to complete, then cancels
  // what is still queued, unregisters every listener and releases the
  // service.
  ~Auth();

  Auth(const Auth&) = delete;
  Auth& operator=(const Auth&) = delete;

  App& app();

  // A view of the signed-in user; invalid when nobody is signed in. Waits
  // until the stored user (if any) has been loaded, except on the worker
  // thread (completion callbacks, listeners), where it answers at once
  // with the user installed so far.
  User current_user();

  // A listener added after the stored user has loaded is called at once.
  void AddAuthStateListener(AuthStateListener* listener);
  void RemoveAuthStateListener(AuthStateListener* listener);
  void AddIdTokenListener(IdTokenListener* listener);
  void RemoveIdTokenListener(IdTokenListener* listener);

  // Sends this Auth's requests to a local emulator at host:port over
  // plain http. A host or port that would not make a plain host:port
  // authority is refused (logged); the previous address stays.
  void UseEmulator(std::string host, uint32_t port);

  // Sent as "X-Firebase-Locale" with e-mail and password requests when
  // not empty. Null stores the empty string.
  std::string language_code() const;
  void set_language_code(const char* language_code);
  void ClearLanguageCode();

  // The sign-in methods an e-mail address can use.
  Future<FetchProvidersResult> FetchProvidersForEmail(const char* email);
  Future<FetchProvidersResult> FetchProvidersForEmailLastResult() const;

  Future<AuthResult> SignInWithCustomToken(const char* token);
  Future<AuthResult> SignInWithCustomTokenLastResult() const;

  // An invalid credential is refused with an invalid Future.
  Future<User> SignInWithCredential(const Credential& credential);
  Future<User> SignInWithCredentialLastResult() const;

  Future<AuthResult> SignInAndRetrieveDataWithCredential(
      const Credential& credential);
  Future<AuthResult> SignInAndRetrieveDataWithCredentialLastResult() const;

  // While an anonymous user is signed in, completes at once with that
  // user and sends nothing. Asked for while the stored user is loading, it
  // decides once that user is installed, in its turn among what waits for
  // the load (AfterLoadQueue, on the worker).
  Future<AuthResult> SignInAnonymously();
  Future<AuthResult> SignInAnonymouslyLastResult() const;

  Future<AuthResult> SignInWithEmailAndPassword(const char* email,
                                                const char* password);
  Future<AuthResult> SignInWithEmailAndPasswordLastResult() const;

  // Signs in through the system browser when an OAuth client is
  // configured for the provider (see ProviderFlows); otherwise not offered
  // on desktop: fails with kAuthErrorUnimplemented.
  Future<AuthResult> SignInWithProvider(FederatedAuthProvider* provider);
  Future<AuthResult> SignInWithProviderLastResult() const;

  Future<AuthResult> CreateUserWithEmailAndPassword(const char* email,
                                                    const char* password);
  Future<AuthResult> CreateUserWithEmailAndPasswordLastResult() const;

  // With settings, the e-mail's link is made as they say.
  Future<void> SendPasswordResetEmail(
      const char* email, const ActionCodeSettings* settings = nullptr);
  Future<void> SendPasswordResetEmailLastResult() const;

  // E-mail action codes (the "oobCode" of an e-mail's link). An empty code
  // fails at once with kAuthErrorInvalidActionCode.
  //
  // Applies a code that verifies, changes or recovers an address. The
  // signed-in user is not read again: its next Reload() shows the change.
  Future<void> ApplyActionCode(const char* code);
  Future<void> ApplyActionCodeLastResult() const;
  // What a code is for, and the addresses it is about. The code stays
  // usable.
  Future<ActionCodeInfo> CheckActionCode(const char* code);
  Future<ActionCodeInfo> CheckActionCodeLastResult() const;
  // The address of a password-reset code; a code of another kind fails
  // with kAuthErrorInvalidActionCode. The code stays usable.
  Future<std::string> VerifyPasswordResetCode(const char* code);
  Future<std::string> VerifyPasswordResetCodeLastResult() const;
  // Sets the password of a password-reset code's account and uses the
  // code up. An empty password fails at once with kAuthErrorMissingPassword
  // (the service would take the request for a mere question about the
  // code).
  Future<void> ConfirmPasswordReset(const char* code, const char* new_password);
  Future<void> ConfirmPasswordResetLastResult() const;

  // Sends a link that signs the address's owner in. The settings must have
  // the link finished in the app (handle_code_in_app), else the future
  // fails at once with kAuthErrorFailure and
  // kSignInLinkNeedsCodeInAppMessage.
  Future<void> SendSignInLinkToEmail(const char* email,
                                     const ActionCodeSettings& settings);
  Future<void> SendSignInLinkToEmailLastResult() const;
  // Signs in with such a link (as SignInCodeFromLink reads it; a link
  // without a sign-in code fails at once with kAuthErrorInvalidActionCode),
  // making the account when there is none; the result tells which.
  Future<AuthResult> SignInWithEmailLink(const char* email,
                                         const char* email_link);
  Future<AuthResult> SignInWithEmailLinkLastResult() const;

  // Revokes the token behind an Apple sign-in's authorization code, with
  // the signed-in user's ID token. Nobody signed in: an invalid future.
  Future<void> RevokeTokenWithAuthorizationCode(const char* authorization_code);
  Future<void> RevokeTokenWithAuthorizationCodeLastResult() const;

  // Kept as given, answered as kept.
  AuthSettings settings() const;
  void set_settings(const AuthSettings& settings);

  // Forgets the signed-in user at once and tells the listeners (each list
  // only when it had something to forget). A browser sign-in in progress
  // ends as cancelled.
  void SignOut();

  // Has a code sent by SMS to a phone number and tells `listener` what
  // becomes of it (see PhoneVerifications): the reCAPTCHA step in the
  // system browser first, unless the emulator is in use or the settings
  // disable app verification for testing. Returns at once with the
  // verification's number for CancelPhoneVerification (0 after LogAssert
  // when the listener is null).
  uint64_t VerifyPhoneNumber(
      const PhoneVerificationOptions& options,
      std::shared_ptr<PhoneVerificationListener> listener);
  // Ends a verification still running as cancelled (its listener hears
  // so); returns at once.
  void CancelPhoneVerification(uint64_t id);

  // Ends the browser sign-ins and phone verifications of every Auth as
  // cancelled and waits for them: for the host's close. Must not be called
  // from a completion callback or a verification's listener.
  static void EndBrowserSteps();

  // The engine's state, for the engine's own parts (user operations,
  // persistence, bridges' tests); null once deletion has begun.
  AuthData* auth_data() const { return auth_data_; }

 private:
  explicit Auth(App* app);

  // Deletion, in order; the process-wide Auth lock is held.
  void DeleteInternal();

  AuthData* auth_data_;
};

}  // namespace auth
}  // namespace firebase

#endif  // FIREBASE_AUTH_AUTH_H_
