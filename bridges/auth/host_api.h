/*
 * Declares the contract between the channel binding and the native authentication code: two
 * abstract interfaces with one operation per channel (22 and 14), an error type and the ErrorOr
 * result their callbacks carry, and one serializer singleton per interface that supplies the
 * records to that interface's codec. An implementation derives from an interface, overrides every
 * pure virtual operation, and is bound with InstallHandlers. Each incoming message is decoded with
 * SharedCodec and passed to the matching operation, and the reply is whatever that operation hands
 * to its result callback. Neither interface can be copied, and their constructors are protected,
 * so only subclasses are made.
 */
#ifndef BRIDGES_AUTH_HOST_API_H_
#define BRIDGES_AUTH_HOST_API_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "bridges/auth/records.h"
#include "bridges/pigeon/flutter_error.h"
#include "bridges/pigeon/record_serializer.h"
#include "platform/flutter/binary_messenger.h"
#include "platform/flutter/encodable_value.h"
#include "platform/flutter/standard_message_codec.h"

namespace firebase_auth_windows {

// The error an authentication operation answers with.
class FlutterError : public pigeon::FlutterError {
 public:
  using pigeon::FlutterError::FlutterError;
};

// Every operation that answers with a value uses this result type, and operations without a value
// answer with std::optional<FlutterError> instead; both carry the FlutterError subclass above, not
// the pigeon base.
template <typename T>
using ErrorOr = pigeon::ErrorOr<T, FlutterError>;

// The package word of every authentication channel name.
inline constexpr char kChannelPackage[] = "firebase_auth_platform_interface";

// The eighteen records of the authentication channels, codes 128 to 145 in
// the byte order of their class names. Both interfaces carry the same
// table, so any record may appear on any authentication channel.
//
// Thread-safety: immutable; one instance of each per process.
class FirebaseAuthHostApiCodecSerializer : public pigeon::RecordSerializer {
 public:
  // The constructor is private, so this is the only way to get the serializer that
  // FirebaseAuthHostApi's SharedCodec is built over.
  static const FirebaseAuthHostApiCodecSerializer& GetInstance();

 private:
  FirebaseAuthHostApiCodecSerializer();
};

// A second type with the same table, so each interface's codec has a serializer of its own while
// still reading any record that arrives on its channels.
class FirebaseAuthUserHostApiCodecSerializer : public pigeon::RecordSerializer {
 public:
  static const FirebaseAuthUserHostApiCodecSerializer& GetInstance();

 private:
  FirebaseAuthUserHostApiCodecSerializer();
};

// Sign-in, sign-out, listeners, the emulator, e-mail actions and settings,
// for the interface code. Each operation answers exactly once through its
// result callback, before it returns or later from any thread.
class FirebaseAuthHostApi {
 public:
  // Not copyable, because InstallHandlers binds channels to this object's address, so only the
  // bound object receives calls.
  FirebaseAuthHostApi(const FirebaseAuthHostApi&) = delete;
  FirebaseAuthHostApi& operator=(const FirebaseAuthHostApi&) = delete;
  // Virtual, so an implementation can be deleted through a pointer to the interface.
  virtual ~FirebaseAuthHostApi() = default;

  // This operation is served on
  // dev.flutter.pigeon.firebase_auth_platform_interface.FirebaseAuthHostApi.registerIdTokenListener,
  // the first channel of this interface. Every operation's message starts with the app, and on
  // every channel a null app is answered with the error "app_arg unexpectedly null.".
  virtual void RegisterIdTokenListener(
      const AuthPigeonFirebaseApp& app,
      std::function<void(ErrorOr<std::string> reply)> result) = 0;
  virtual void RegisterAuthStateListener(
      const AuthPigeonFirebaseApp& app,
      std::function<void(ErrorOr<std::string> reply)> result) = 0;
  virtual void UseEmulator(
      const AuthPigeonFirebaseApp& app, const std::string& host, int64_t port,
      std::function<void(std::optional<FlutterError> reply)> result) = 0;
  virtual void ApplyActionCode(
      const AuthPigeonFirebaseApp& app, const std::string& code,
      std::function<void(std::optional<FlutterError> reply)> result) = 0;
  virtual void CheckActionCode(
      const AuthPigeonFirebaseApp& app, const std::string& code,
      std::function<void(ErrorOr<PigeonActionCodeInfo> reply)> result) = 0;
  virtual void ConfirmPasswordReset(
      const AuthPigeonFirebaseApp& app, const std::string& code,
      const std::string& new_password,
      std::function<void(std::optional<FlutterError> reply)> result) = 0;
  virtual void CreateUserWithEmailAndPassword(
      const AuthPigeonFirebaseApp& app, const std::string& email,
      const std::string& password,
      std::function<void(ErrorOr<PigeonUserCredential> reply)> result) = 0;
  virtual void SignInAnonymously(
      const AuthPigeonFirebaseApp& app,
      std::function<void(ErrorOr<PigeonUserCredential> reply)> result) = 0;
  // The credential arrives as a plain map, not as one of the records, so none of the record
  // decoders check its fields.
  virtual void SignInWithCredential(
      const AuthPigeonFirebaseApp& app, const flutter::EncodableMap& input,
      std::function<void(ErrorOr<PigeonUserCredential> reply)> result) = 0;
  virtual void SignInWithCustomToken(
      const AuthPigeonFirebaseApp& app, const std::string& token,
      std::function<void(ErrorOr<PigeonUserCredential> reply)> result) = 0;
  virtual void SignInWithEmailAndPassword(
      const AuthPigeonFirebaseApp& app, const std::string& email,
      const std::string& password,
      std::function<void(ErrorOr<PigeonUserCredential> reply)> result) = 0;
  virtual void SignInWithEmailLink(
      const AuthPigeonFirebaseApp& app, const std::string& email,
      const std::string& email_link,
      std::function<void(ErrorOr<PigeonUserCredential> reply)> result) = 0;
  virtual void SignInWithProvider(
      const AuthPigeonFirebaseApp& app,
      const PigeonSignInProvider& sign_in_provider,
      std::function<void(ErrorOr<PigeonUserCredential> reply)> result) = 0;
  virtual void SignOut(
      const AuthPigeonFirebaseApp& app,
      std::function<void(std::optional<FlutterError> reply)> result) = 0;
  virtual void FetchSignInMethodsForEmail(
      const AuthPigeonFirebaseApp& app, const std::string& email,
      std::function<void(ErrorOr<flutter::EncodableList> reply)> result) = 0;
  // The pointer marks the settings as possibly absent, whereas SendSignInLinkToEmail takes them by
  // reference, as always present.
  virtual void SendPasswordResetEmail(
      const AuthPigeonFirebaseApp& app, const std::string& email,
      const PigeonActionCodeSettings* action_code_settings,
      std::function<void(std::optional<FlutterError> reply)> result) = 0;
  virtual void SendSignInLinkToEmail(
      const AuthPigeonFirebaseApp& app, const std::string& email,
      const PigeonActionCodeSettings& action_code_settings,
      std::function<void(std::optional<FlutterError> reply)> result) = 0;
  // Like the settings above, the language code is passed as a pointer and so may be absent.
  virtual void SetLanguageCode(
      const AuthPigeonFirebaseApp& app, const std::string* language_code,
      std::function<void(ErrorOr<std::string> reply)> result) = 0;
  virtual void SetSettings(
      const AuthPigeonFirebaseApp& app,
      const PigeonFirebaseAuthSettings& settings,
      std::function<void(std::optional<FlutterError> reply)> result) = 0;
  virtual void VerifyPasswordResetCode(
      const AuthPigeonFirebaseApp& app, const std::string& code,
      std::function<void(ErrorOr<std::string> reply)> result) = 0;
  // On success the string is the name of a new event channel for this verification; nothing is
  // verified until that channel is listened to (see PhoneStreamHandler).
  virtual void VerifyPhoneNumber(
      const AuthPigeonFirebaseApp& app,
      const PigeonVerifyPhoneNumberRequest& request,
      std::function<void(ErrorOr<std::string> reply)> result) = 0;
  virtual void RevokeTokenWithAuthorizationCode(
      const AuthPigeonFirebaseApp& app, const std::string& authorization_code,
      std::function<void(std::optional<FlutterError> reply)> result) = 0;

  // The codec of the interface's channels (over its record serializer).
  static const flutter::StandardMessageCodec& SharedCodec();
  // Binds the 22 channels to `api` (their names followed by "." and
  // `suffix` when it is not empty), or unbinds them when `api` is null.
  // `api` must stay alive while bound.
  static void InstallHandlers(flutter::BinaryMessenger* messenger,
                              FirebaseAuthHostApi* api,
                              std::string_view suffix = {});

 protected:
  // Protected, so only implementations construct the interface.
  FirebaseAuthHostApi() = default;
};

// The operations on the signed-in user. As FirebaseAuthHostApi otherwise.
class FirebaseAuthUserHostApi {
 public:
  // Not copyable, for the same reason as FirebaseAuthHostApi: its channels are bound to the
  // object's address.
  FirebaseAuthUserHostApi(const FirebaseAuthUserHostApi&) = delete;
  FirebaseAuthUserHostApi& operator=(const FirebaseAuthUserHostApi&) = delete;
  virtual ~FirebaseAuthUserHostApi() = default;

  virtual void Delete(
      const AuthPigeonFirebaseApp& app,
      std::function<void(std::optional<FlutterError> reply)> result) = 0;
  virtual void GetIdToken(
      const AuthPigeonFirebaseApp& app, bool force_refresh,
      std::function<void(ErrorOr<PigeonIdTokenResult> reply)> result) = 0;
  // LinkWithCredential, ReauthenticateWithCredential and UpdatePhoneNumber all take their
  // credential as an untyped map, as SignInWithCredential does.
  virtual void LinkWithCredential(
      const AuthPigeonFirebaseApp& app, const flutter::EncodableMap& input,
      std::function<void(ErrorOr<PigeonUserCredential> reply)> result) = 0;
  virtual void LinkWithProvider(
      const AuthPigeonFirebaseApp& app,
      const PigeonSignInProvider& sign_in_provider,
      std::function<void(ErrorOr<PigeonUserCredential> reply)> result) = 0;
  virtual void ReauthenticateWithCredential(
      const AuthPigeonFirebaseApp& app, const flutter::EncodableMap& input,
      std::function<void(ErrorOr<PigeonUserCredential> reply)> result) = 0;
  virtual void ReauthenticateWithProvider(
      const AuthPigeonFirebaseApp& app,
      const PigeonSignInProvider& sign_in_provider,
      std::function<void(ErrorOr<PigeonUserCredential> reply)> result) = 0;
  virtual void Reload(
      const AuthPigeonFirebaseApp& app,
      std::function<void(ErrorOr<PigeonUserDetails> reply)> result) = 0;
  // The settings may be absent here too, as the pointer shows, and VerifyBeforeUpdateEmail below
  // takes them the same way.
  virtual void SendEmailVerification(
      const AuthPigeonFirebaseApp& app,
      const PigeonActionCodeSettings* action_code_settings,
      std::function<void(std::optional<FlutterError> reply)> result) = 0;
  // Answers a full credential record, as the sign-in operations do, while the Update operations
  // answer only the user's details.
  virtual void Unlink(
      const AuthPigeonFirebaseApp& app, const std::string& provider_id,
      std::function<void(ErrorOr<PigeonUserCredential> reply)> result) = 0;
  virtual void UpdateEmail(
      const AuthPigeonFirebaseApp& app, const std::string& new_email,
      std::function<void(ErrorOr<PigeonUserDetails> reply)> result) = 0;
  virtual void UpdatePassword(
      const AuthPigeonFirebaseApp& app, const std::string& new_password,
      std::function<void(ErrorOr<PigeonUserDetails> reply)> result) = 0;
  virtual void UpdatePhoneNumber(
      const AuthPigeonFirebaseApp& app, const flutter::EncodableMap& input,
      std::function<void(ErrorOr<PigeonUserDetails> reply)> result) = 0;
  virtual void UpdateProfile(
      const AuthPigeonFirebaseApp& app, const PigeonUserProfile& profile,
      std::function<void(ErrorOr<PigeonUserDetails> reply)> result) = 0;
  // This is the last of the 14 user channels. Bound with the suffix "second", its channel is
  // dev.flutter.pigeon.firebase_auth_platform_interface.FirebaseAuthUserHostApi.verifyBeforeUpdateEmail.second,
  // which is the plain name followed by "." and the suffix.
  virtual void VerifyBeforeUpdateEmail(
      const AuthPigeonFirebaseApp& app, const std::string& new_email,
      const PigeonActionCodeSettings* action_code_settings,
      std::function<void(std::optional<FlutterError> reply)> result) = 0;

  // Same as FirebaseAuthHostApi::SharedCodec, but for this interface's channels.
  static const flutter::StandardMessageCodec& SharedCodec();
  // Binds (or unbinds) the 14 channels likewise.
  static void InstallHandlers(flutter::BinaryMessenger* messenger,
                              FirebaseAuthUserHostApi* api,
                              std::string_view suffix = {});

 protected:
  FirebaseAuthUserHostApi() = default;
};

}  // namespace firebase_auth_windows

#endif  // BRIDGES_AUTH_HOST_API_H_
