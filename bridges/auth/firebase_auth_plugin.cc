#include "bridges/auth/firebase_auth_plugin.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "bridges/auth/conversions.h"
#include "bridges/auth/engine_arguments.h"
#include "bridges/auth/phone_stream.h"
#include "bridges/auth/stream_handlers.h"
#include "firebase/app/app.h"
#include "firebase/app/library_registry.h"
#include "firebase/auth/auth_data.h"
#include "firebase/auth/auth_error.h"
#include "firebase/auth/emulator_address.h"
#include "firebase/base/log.h"
#include "platform/flutter/event_channel.h"
#include "platform/flutter/standard_method_codec.h"

namespace firebase_auth_windows {

namespace auth = firebase::auth;
using firebase::Future;
using firebase::kFutureStatusInvalid;
using flutter::EncodableList;
using flutter::EncodableMap;

namespace {

using VoidResult = std::function<void(std::optional<FlutterError> reply)>;
template <typename T>
using ValueResult = std::function<void(ErrorOr<T> reply)>;

// The registering messenger and the event channels made on it, so that
// the plugin can take them off again before the messenger goes. Platform
// thread only; the mutex keeps a stray reader safe.
struct StreamRegistry {
  std::mutex mutex;
  flutter::BinaryMessenger* messenger = nullptr;
  std::set<std::string> channels;
  // The phone verifications' channels, each with the flag its stream sets
  // once it has ended: such channels are let go at the next
  // verifyPhoneNumber.
  uint64_t next_phone_channel = 1;
  std::map<std::string, std::shared_ptr<std::atomic<bool>>> phone_channels;
};

StreamRegistry& Streams() {
  static StreamRegistry* registry = new StreamRegistry();
  return *registry;
}

FlutterError NoAppError(const std::string& app_name) {
  return FlutterError(kNoAppCode,
                      "No app named '" + app_name + "' is registered.");
}

FlutterError NoSignedInUserError() {
  return FlutterError(kNoSignedInUserCode, kNoSignedInUserMessage);
}

// The engine refuses an invalid credential without a failed future; it is
// answered as the engine failure it is.
FlutterError InvalidCredentialError() {
  const char* message =
      auth::GetAuthErrorMessage(auth::kAuthErrorInvalidCredential);
  return FlutterError(ErrorCodeText(auth::kAuthErrorInvalidCredential),
                      message != nullptr ? message : "");
}

// Settings sent with an e-mail request, when there are any.
std::optional<auth::ActionCodeSettings> OptionalSettings(
    const PigeonActionCodeSettings* settings) {
  if (settings == nullptr) return std::nullopt;
  return ActionCodeSettingsFromPigeon(*settings);
}

// The Auth's own view of the signed-in user, read without waiting.
auth::User CurrentUserNow(auth::Auth* auth) {
  auth::AuthData* data = auth->auth_data();
  return data != nullptr ? data->current_user : auth::User();
}

// Answers `result` once `future` completes: its failure as
// FlutterErrorFromFuture, its success as what `success` makes of it. A
// future without backing (nobody signed in, an invalid credential, a
// sign-out in between) would never complete: it is answered at once with
// `unbacked()`.
template <typename T, typename V, typename Success, typename Unbacked>
void AnswerValue(const Future<T>& future, ValueResult<V> result,
                 Success success, Unbacked unbacked) {
  if (future.status() == kFutureStatusInvalid) {
    result(unbacked());
    return;
  }
  future.OnCompletion([result = std::move(result),
                       success = std::move(success)](const Future<T>& done) {
    if (done.error() != 0) {
      result(FlutterErrorFromFuture(done));
    } else {
      result(success(done));
    }
  });
}

template <typename T, typename Unbacked>
void AnswerVoid(const Future<T>& future, VoidResult result, Unbacked unbacked) {
  if (future.status() == kFutureStatusInvalid) {
    result(unbacked());
    return;
  }
  future.OnCompletion([result = std::move(result)](const Future<T>& done) {
    if (done.error() != 0) {
      result(FlutterErrorFromFuture(done));
    } else {
      result(std::nullopt);
    }
  });
}

// Runs `request` in its turn among the requests of `auth`'s app. While the
// stored user loads, requests wait, in the order they came, and the
// Auth's worker serves them one by one once it has loaded, each after the
// work of the one before (AfterLoadQueue); from then on they run at once.
// Either way the platform thread never waits: loading may renew a token
// over the network first. A request dropped unrun (the Auth is going away)
// is answered empty by the messenger.
void InTurn(auth::Auth* auth, std::function<void()> request) {
  if (auth::AuthData* data = auth->auth_data()) {
    data->auth_impl->after_load.Run(std::move(request));
  }
}

// The answer of a user operation, made by `make` from the signed-in user
// read in one hold of the user-data lock. Nobody signed in any more (the
// user signed out before the operation completed) answers
// no-signed-in-user; a sign-out on another thread cannot leave a record
// half of the user and half of nobody.
template <typename Make>
auto FromSignedInUser(auth::Auth* auth, Make make)
    -> ErrorOr<decltype(make())> {
  auth::AuthData* data = auth->auth_data();
  if (data == nullptr) return NoSignedInUserError();
  firebase::MutexLock lock(data->future_impl.mutex());
  if (data->user_data == nullptr) return NoSignedInUserError();
  return make();
}

// The answer for a future without backing of a user operation that took
// a credential. The engine refuses an invalid credential without a future
// too, whoever is signed in; nobody signed in is said first. A valid
// credential's refusal is the engine's look at the user alone.
auto UserUnbacked(auth::User user, auth::Credential credential) {
  return [user, credential] {
    return user.is_valid() && !credential.is_valid() ? InvalidCredentialError()
                                                     : NoSignedInUserError();
  };
}

// The answer of a completed sign-in that gives an AuthResult.
PigeonUserCredential CredentialOfResult(const Future<auth::AuthResult>& done) {
  return UserCredentialFromAuthResult(*done.result());
}

// The answer for a future without backing of any other operation: the
// engine's own look at the user found nobody signed in. Nothing is looked
// at again, so a sign-in completing meanwhile cannot change the answer.
auto UserUnbacked() {
  return [] { return NoSignedInUserError(); };
}

// Makes one event channel for `app` on the registering messenger with a
// new handler, replacing (and so destroying) an earlier one of that name;
// answers its name. The engine binds channels by C text, so an app name
// with a NUL byte, which would bind the stream of the app named by the
// bytes before it, is refused.
template <typename Handler>
ErrorOr<std::string> RegisterStream(const AuthPigeonFirebaseApp& app,
                                    const char* word, auth::Auth* auth) {
  if (app.app_name().find('\0') != std::string::npos) {
    return FlutterError(
        kInvalidAppNameCode,
        "An app name with a NUL byte cannot name an event channel.");
  }
  StreamRegistry& streams = Streams();
  std::string name = std::string(kEventChannelPrefix) + word + app.app_name();
  flutter::BinaryMessenger* messenger;
  {
    std::lock_guard<std::mutex> lock(streams.mutex);
    messenger = streams.messenger;
    if (messenger == nullptr) {
      return FlutterError("no-messenger",
                          "The plugin is not registered with a messenger.");
    }
    streams.channels.insert(name);
  }
  flutter::EventChannel<flutter::EncodableValue> channel(
      messenger, name, &flutter::StandardMethodCodec::GetInstance());
  channel.SetStreamHandler(std::make_unique<Handler>(auth));
  return name;
}

// Makes the event channel of one phone verification on the registering
// messenger, registered before its name is answered; the verification
// starts when the interface code listens. Channels of verifications that
// have ended are let go here, on the platform thread.
ErrorOr<std::string> RegisterPhoneStream(
    auth::Auth* auth, auth::PhoneVerificationOptions options) {
  StreamRegistry& streams = Streams();
  auto ended = std::make_shared<std::atomic<bool>>(false);
  flutter::BinaryMessenger* messenger;
  std::string name;
  std::vector<std::string> finished;
  {
    std::lock_guard<std::mutex> lock(streams.mutex);
    messenger = streams.messenger;
    if (messenger == nullptr) {
      return FlutterError("no-messenger",
                          "The plugin is not registered with a messenger.");
    }
    name = std::string(kEventChannelPrefix) + kPhoneChannelWord +
           std::to_string(streams.next_phone_channel++);
    for (auto it = streams.phone_channels.begin();
         it != streams.phone_channels.end();) {
      if (*it->second) {
        finished.push_back(it->first);
        streams.channels.erase(it->first);
        it = streams.phone_channels.erase(it);
      } else {
        ++it;
      }
    }
    streams.channels.insert(name);
    streams.phone_channels.emplace(name, ended);
  }
  for (const std::string& channel : finished) {
    messenger->SetMessageHandler(channel, nullptr);
  }
  flutter::EventChannel<flutter::EncodableValue> channel(
      messenger, name, &flutter::StandardMethodCodec::GetInstance());
  channel.SetStreamHandler(
      std::make_unique<PhoneStreamHandler>(auth, std::move(options), ended));
  return name;
}

}  // namespace

flutter::BinaryMessenger* registered_messenger() {
  StreamRegistry& streams = Streams();
  std::lock_guard<std::mutex> lock(streams.mutex);
  return streams.messenger;
}

auth::Auth* AuthForApp(const AuthPigeonFirebaseApp& app) {
  firebase::App* instance = firebase::App::GetInstance(app.app_name());
  if (instance == nullptr) return nullptr;
  return auth::Auth::GetAuth(instance, nullptr);
}

void FirebaseAuthPlugin::RegisterWithRegistrar(
    flutter::PluginRegistrarWindows* registrar) {
  auto plugin = std::make_unique<FirebaseAuthPlugin>(registrar->messenger());
  FirebaseAuthHostApi::InstallHandlers(registrar->messenger(), plugin.get());
  FirebaseAuthUserHostApi::InstallHandlers(registrar->messenger(),
                                           plugin.get());
  registrar->AddPlugin(std::move(plugin));
  {
    StreamRegistry& streams = Streams();
    std::lock_guard<std::mutex> lock(streams.mutex);
    streams.messenger = registrar->messenger();
  }
  firebase::RegisterLibrary(kLibraryName, kLibraryVersion, nullptr);
}

FirebaseAuthPlugin::FirebaseAuthPlugin(flutter::BinaryMessenger* messenger)
    : messenger_(messenger) {
  firebase::SetLogLevel(firebase::kLogLevelVerbose);
}

FirebaseAuthPlugin::~FirebaseAuthPlugin() {
  // The host is closing: browser sign-ins and phone verifications end (as
  // cancelled) while their answers and events can still be sent.
  firebase::auth::Auth::EndBrowserSteps();
  // The handlers point at this object, and the event channels' sinks at
  // the messenger, which goes with the registrar: none may outlive either.
  FirebaseAuthHostApi::InstallHandlers(messenger_, nullptr);
  FirebaseAuthUserHostApi::InstallHandlers(messenger_, nullptr);
  std::set<std::string> channels;
  {
    StreamRegistry& streams = Streams();
    std::lock_guard<std::mutex> lock(streams.mutex);
    if (streams.messenger != messenger_) return;
    streams.messenger = nullptr;
    channels.swap(streams.channels);
    streams.phone_channels.clear();
  }
  // Destroying a handler removes its listener, waiting for a notification
  // in progress; after this no event can reach the messenger.
  for (const std::string& channel : channels) {
    messenger_->SetMessageHandler(channel, nullptr);
  }
}

// --- FirebaseAuthHostApi.

void FirebaseAuthPlugin::RegisterIdTokenListener(
    const AuthPigeonFirebaseApp& app, ValueResult<std::string> result) {
  auth::Auth* auth = AuthForApp(app);
  if (auth == nullptr) return result(NoAppError(app.app_name()));
  result(RegisterStream<IdTokenStreamHandler>(app, kIdTokenChannelWord, auth));
}

void FirebaseAuthPlugin::RegisterAuthStateListener(
    const AuthPigeonFirebaseApp& app, ValueResult<std::string> result) {
  auth::Auth* auth = AuthForApp(app);
  if (auth == nullptr) return result(NoAppError(app.app_name()));
  result(
      RegisterStream<AuthStateStreamHandler>(app, kAuthStateChannelWord, auth));
}

void FirebaseAuthPlugin::UseEmulator(const AuthPigeonFirebaseApp& app,
                                     const std::string& host, int64_t port,
                                     VoidResult result) {
  auth::Auth* auth = AuthForApp(app);
  if (auth == nullptr) return result(NoAppError(app.app_name()));
  // The port's low 32 bits, unsigned, as the engine takes it.
  const uint32_t engine_port = static_cast<uint32_t>(port);
  if (auth::MakeEmulatorAddress(host, engine_port).empty()) {
    return result(FlutterError(
        kInvalidEmulatorCode,
        "The emulator host must be a host name, an IPv4 address or a "
        "bracketed IPv6 address and the port 1 to 65535; the previous "
        "address is kept."));
  }
  auth->UseEmulator(host, engine_port);
  result(std::nullopt);
}

void FirebaseAuthPlugin::ApplyActionCode(const AuthPigeonFirebaseApp& app,
                                         const std::string& code,
                                         VoidResult result) {
  auth::Auth* auth = AuthForApp(app);
  if (auth == nullptr) return result(NoAppError(app.app_name()));
  InTurn(auth, [auth, code, result = std::move(result)] {
    AnswerVoid(auth->ApplyActionCode(code.c_str()), result, UserUnbacked());
  });
}

void FirebaseAuthPlugin::CheckActionCode(
    const AuthPigeonFirebaseApp& app, const std::string& code,
    ValueResult<PigeonActionCodeInfo> result) {
  auth::Auth* auth = AuthForApp(app);
  if (auth == nullptr) return result(NoAppError(app.app_name()));
  InTurn(auth, [auth, code, result = std::move(result)] {
    AnswerValue(
        auth->CheckActionCode(code.c_str()), result,
        [](const Future<auth::ActionCodeInfo>& done) {
          return ActionCodeInfoFromEngine(*done.result());
        },
        UserUnbacked());
  });
}

void FirebaseAuthPlugin::ConfirmPasswordReset(const AuthPigeonFirebaseApp& app,
                                              const std::string& code,
                                              const std::string& new_password,
                                              VoidResult result) {
  auth::Auth* auth = AuthForApp(app);
  if (auth == nullptr) return result(NoAppError(app.app_name()));
  InTurn(auth, [auth, code, new_password, result = std::move(result)] {
    AnswerVoid(auth->ConfirmPasswordReset(code.c_str(), new_password.c_str()),
               result, UserUnbacked());
  });
}

void FirebaseAuthPlugin::CreateUserWithEmailAndPassword(
    const AuthPigeonFirebaseApp& app, const std::string& email,
    const std::string& password, ValueResult<PigeonUserCredential> result) {
  auth::Auth* auth = AuthForApp(app);
  if (auth == nullptr) return result(NoAppError(app.app_name()));
  InTurn(auth, [auth, email, password, result = std::move(result)] {
    AnswerValue(
        auth->CreateUserWithEmailAndPassword(email.c_str(), password.c_str()),
        result, CredentialOfResult, UserUnbacked());
  });
}

void FirebaseAuthPlugin::SignInAnonymously(
    const AuthPigeonFirebaseApp& app,
    ValueResult<PigeonUserCredential> result) {
  auth::Auth* auth = AuthForApp(app);
  if (auth == nullptr) return result(NoAppError(app.app_name()));
  InTurn(auth, [auth, result = std::move(result)] {
    AnswerValue(auth->SignInAnonymously(), result, CredentialOfResult,
                UserUnbacked());
  });
}

void FirebaseAuthPlugin::SignInWithCredential(
    const AuthPigeonFirebaseApp& app, const EncodableMap& input,
    ValueResult<PigeonUserCredential> result) {
  auth::Auth* auth = AuthForApp(app);
  if (auth == nullptr) return result(NoAppError(app.app_name()));
  ErrorOr<auth::Credential> converted = CredentialFromMap(input);
  if (converted.has_error()) return result(converted.error());
  InTurn(auth, [auth, credential = std::move(converted).TakeValue(),
                result = std::move(result)] {
    AnswerValue(
        auth->SignInWithCredential(credential), result,
        [](const Future<auth::User>& done) {
          return UserCredentialFromUser(*done.result());
        },
        [] { return InvalidCredentialError(); });
  });
}

void FirebaseAuthPlugin::SignInWithCustomToken(
    const AuthPigeonFirebaseApp& app, const std::string& token,
    ValueResult<PigeonUserCredential> result) {
  auth::Auth* auth = AuthForApp(app);
  if (auth == nullptr) return result(NoAppError(app.app_name()));
  InTurn(auth, [auth, token, result = std::move(result)] {
    AnswerValue(auth->SignInWithCustomToken(token.c_str()), result,
                CredentialOfResult, UserUnbacked());
  });
}

void FirebaseAuthPlugin::SignInWithEmailAndPassword(
    const AuthPigeonFirebaseApp& app, const std::string& email,
    const std::string& password, ValueResult<PigeonUserCredential> result) {
  auth::Auth* auth = AuthForApp(app);
  if (auth == nullptr) return result(NoAppError(app.app_name()));
  InTurn(auth, [auth, email, password, result = std::move(result)] {
    AnswerValue(
        auth->SignInWithEmailAndPassword(email.c_str(), password.c_str()),
        result, CredentialOfResult, UserUnbacked());
  });
}

void FirebaseAuthPlugin::SignInWithEmailLink(
    const AuthPigeonFirebaseApp& app, const std::string& email,
    const std::string& email_link, ValueResult<PigeonUserCredential> result) {
  auth::Auth* auth = AuthForApp(app);
  if (auth == nullptr) return result(NoAppError(app.app_name()));
  InTurn(auth, [auth, email, email_link, result = std::move(result)] {
    AnswerValue(auth->SignInWithEmailLink(email.c_str(), email_link.c_str()),
                result, CredentialOfResult, UserUnbacked());
  });
}

void FirebaseAuthPlugin::SignInWithProvider(
    const AuthPigeonFirebaseApp& app,
    const PigeonSignInProvider& sign_in_provider,
    ValueResult<PigeonUserCredential> result) {
  auth::Auth* auth = AuthForApp(app);
  if (auth == nullptr) return result(NoAppError(app.app_name()));
  auto provider = std::make_shared<auth::FederatedOAuthProvider>(
      ProviderFromPigeon(sign_in_provider));
  InTurn(auth, [auth, provider, result = std::move(result)] {
    AnswerValue(auth->SignInWithProvider(provider.get()), result,
                CredentialOfResult, UserUnbacked());
  });
}

void FirebaseAuthPlugin::SignOut(const AuthPigeonFirebaseApp& app,
                                 VoidResult result) {
  auth::Auth* auth = AuthForApp(app);
  if (auth == nullptr) return result(NoAppError(app.app_name()));
  InTurn(auth, [auth, result = std::move(result)] {
    auth->SignOut();
    result(std::nullopt);
  });
}

void FirebaseAuthPlugin::FetchSignInMethodsForEmail(
    const AuthPigeonFirebaseApp& app, const std::string& email,
    ValueResult<EncodableList> result) {
  auth::Auth* auth = AuthForApp(app);
  if (auth == nullptr) return result(NoAppError(app.app_name()));
  InTurn(auth, [auth, email, result = std::move(result)] {
    AnswerValue(
        auth->FetchProvidersForEmail(email.c_str()), result,
        [](const Future<auth::Auth::FetchProvidersResult>& done) {
          return ProviderIdList(*done.result());
        },
        UserUnbacked());
  });
}

void FirebaseAuthPlugin::SendPasswordResetEmail(
    const AuthPigeonFirebaseApp& app, const std::string& email,
    const PigeonActionCodeSettings* action_code_settings, VoidResult result) {
  auth::Auth* auth = AuthForApp(app);
  if (auth == nullptr) return result(NoAppError(app.app_name()));
  std::optional<auth::ActionCodeSettings> settings =
      OptionalSettings(action_code_settings);
  InTurn(auth, [auth, email, settings, result = std::move(result)] {
    AnswerVoid(auth->SendPasswordResetEmail(email.c_str(),
                                            settings ? &*settings : nullptr),
               result, UserUnbacked());
  });
}

void FirebaseAuthPlugin::SendSignInLinkToEmail(
    const AuthPigeonFirebaseApp& app, const std::string& email,
    const PigeonActionCodeSettings& action_code_settings, VoidResult result) {
  auth::Auth* auth = AuthForApp(app);
  if (auth == nullptr) return result(NoAppError(app.app_name()));
  ErrorOr<auth::ActionCodeSettings> settings =
      SignInLinkSettingsFromPigeon(action_code_settings);
  if (settings.has_error()) return result(settings.error());
  InTurn(auth, [auth, email, settings = std::move(settings).TakeValue(),
                result = std::move(result)] {
    AnswerVoid(auth->SendSignInLinkToEmail(email.c_str(), settings), result,
               UserUnbacked());
  });
}

void FirebaseAuthPlugin::SetLanguageCode(const AuthPigeonFirebaseApp& app,
                                         const std::string* language_code,
                                         ValueResult<std::string> result) {
  auth::Auth* auth = AuthForApp(app);
  if (auth == nullptr) return result(NoAppError(app.app_name()));
  std::optional<std::string> code;
  if (language_code != nullptr) code = *language_code;
  // In turn: the e-mail requests before it go out in the language they
  // were asked in.
  InTurn(auth, [auth, code, result = std::move(result)] {
    if (code) {
      auth->set_language_code(code->c_str());
      return result(*code);
    }
    auth->ClearLanguageCode();
    result(auth->language_code());
  });
}

void FirebaseAuthPlugin::SetSettings(const AuthPigeonFirebaseApp& app,
                                     const PigeonFirebaseAuthSettings& settings,
                                     VoidResult result) {
  auth::Auth* auth = AuthForApp(app);
  if (auth == nullptr) return result(NoAppError(app.app_name()));
  // In turn, as the language code: what was asked before goes out with
  // the settings of its time.
  InTurn(auth, [auth, settings = AuthSettingsFromPigeon(settings),
                result = std::move(result)] {
    auth->set_settings(settings);
    result(std::nullopt);
  });
}

void FirebaseAuthPlugin::VerifyPasswordResetCode(
    const AuthPigeonFirebaseApp& app, const std::string& code,
    ValueResult<std::string> result) {
  auth::Auth* auth = AuthForApp(app);
  if (auth == nullptr) return result(NoAppError(app.app_name()));
  InTurn(auth, [auth, code, result = std::move(result)] {
    AnswerValue(
        auth->VerifyPasswordResetCode(code.c_str()), result,
        [](const Future<std::string>& done) { return *done.result(); },
        UserUnbacked());
  });
}

void FirebaseAuthPlugin::VerifyPhoneNumber(
    const AuthPigeonFirebaseApp& app,
    const PigeonVerifyPhoneNumberRequest& request,
    ValueResult<std::string> result) {
  auth::Auth* auth = AuthForApp(app);
  if (auth == nullptr) return result(NoAppError(app.app_name()));
  result(
      RegisterPhoneStream(auth, PhoneVerificationOptionsFromPigeon(request)));
}

void FirebaseAuthPlugin::RevokeTokenWithAuthorizationCode(
    const AuthPigeonFirebaseApp& app, const std::string& authorization_code,
    VoidResult result) {
  auth::Auth* auth = AuthForApp(app);
  if (auth == nullptr) return result(NoAppError(app.app_name()));
  InTurn(auth, [auth, authorization_code, result = std::move(result)] {
    AnswerVoid(
        auth->RevokeTokenWithAuthorizationCode(authorization_code.c_str()),
        result, UserUnbacked());
  });
}

// --- FirebaseAuthUserHostApi. Argument conversions happen first, on the
// platform thread, so that their failures answer at once; the operation
// then acts on whoever is signed in when its turn comes (InTurn).

void FirebaseAuthPlugin::Delete(const AuthPigeonFirebaseApp& app,
                                VoidResult result) {
  auth::Auth* auth = AuthForApp(app);
  if (auth == nullptr) return result(NoAppError(app.app_name()));
  InTurn(auth, [auth, result = std::move(result)] {
    AnswerVoid(CurrentUserNow(auth).Delete(), result, UserUnbacked());
  });
}

void FirebaseAuthPlugin::GetIdToken(const AuthPigeonFirebaseApp& app,
                                    bool force_refresh,
                                    ValueResult<PigeonIdTokenResult> result) {
  auth::Auth* auth = AuthForApp(app);
  if (auth == nullptr) return result(NoAppError(app.app_name()));
  InTurn(auth, [auth, force_refresh, result = std::move(result)] {
    AnswerValue(
        CurrentUserNow(auth).GetToken(force_refresh), result,
        [](const Future<std::string>& done) {
          return IdTokenResultFromToken(*done.result());
        },
        UserUnbacked());
  });
}

namespace {

// The user operations that answer a PigeonUserCredential from an
// AuthResult, whose user is the signed-in one when the future completes.
template <typename Unbacked>
void AnswerAuthResult(auth::Auth* auth, const Future<auth::AuthResult>& future,
                      ValueResult<PigeonUserCredential> result,
                      Unbacked unbacked) {
  AnswerValue(
      future, std::move(result),
      [auth](const Future<auth::AuthResult>& done) {
        return FromSignedInUser(
            auth, [&] { return UserCredentialFromAuthResult(*done.result()); });
      },
      std::move(unbacked));
}

// The user operations that answer the details of the app's current user,
// read when their future completes (on the completing thread, without
// waiting).
void AnswerCurrentUserDetails(auth::Auth* auth, const Future<void>& future,
                              ValueResult<PigeonUserDetails> result) {
  AnswerValue(
      future, std::move(result),
      [auth](const Future<void>&) {
        return FromSignedInUser(
            auth, [&] { return UserDetailsFromUser(CurrentUserNow(auth)); });
      },
      UserUnbacked());
}

}  // namespace

void FirebaseAuthPlugin::LinkWithCredential(
    const AuthPigeonFirebaseApp& app, const EncodableMap& input,
    ValueResult<PigeonUserCredential> result) {
  auth::Auth* auth = AuthForApp(app);
  if (auth == nullptr) return result(NoAppError(app.app_name()));
  ErrorOr<auth::Credential> converted = CredentialFromMap(input);
  if (converted.has_error()) return result(converted.error());
  InTurn(auth, [auth, credential = std::move(converted).TakeValue(),
                result = std::move(result)] {
    auth::User user = CurrentUserNow(auth);
    AnswerAuthResult(auth, user.LinkWithCredential(credential), result,
                     UserUnbacked(user, credential));
  });
}

void FirebaseAuthPlugin::LinkWithProvider(
    const AuthPigeonFirebaseApp& app,
    const PigeonSignInProvider& sign_in_provider,
    ValueResult<PigeonUserCredential> result) {
  auth::Auth* auth = AuthForApp(app);
  if (auth == nullptr) return result(NoAppError(app.app_name()));
  auto provider = std::make_shared<auth::FederatedOAuthProvider>(
      ProviderFromPigeon(sign_in_provider));
  InTurn(auth, [auth, provider, result = std::move(result)] {
    AnswerAuthResult(auth,
                     CurrentUserNow(auth).LinkWithProvider(provider.get()),
                     result, UserUnbacked());
  });
}

void FirebaseAuthPlugin::ReauthenticateWithCredential(
    const AuthPigeonFirebaseApp& app, const EncodableMap& input,
    ValueResult<PigeonUserCredential> result) {
  auth::Auth* auth = AuthForApp(app);
  if (auth == nullptr) return result(NoAppError(app.app_name()));
  ErrorOr<auth::Credential> converted = CredentialFromMap(input);
  if (converted.has_error()) return result(converted.error());
  InTurn(auth, [auth, credential = std::move(converted).TakeValue(),
                result = std::move(result)] {
    auth::User user = CurrentUserNow(auth);
    // The engine yields no result here: the answer carries the app's
    // current user and nothing else.
    AnswerValue(
        user.Reauthenticate(credential), result,
        [auth](const Future<void>&) {
          return FromSignedInUser(auth, [&] {
            PigeonUserCredential answer;
            answer.set_user(UserDetailsFromUser(CurrentUserNow(auth)));
            return answer;
          });
        },
        UserUnbacked(user, credential));
  });
}

void FirebaseAuthPlugin::ReauthenticateWithProvider(
    const AuthPigeonFirebaseApp& app,
    const PigeonSignInProvider& sign_in_provider,
    ValueResult<PigeonUserCredential> result) {
  auth::Auth* auth = AuthForApp(app);
  if (auth == nullptr) return result(NoAppError(app.app_name()));
  auto provider = std::make_shared<auth::FederatedOAuthProvider>(
      ProviderFromPigeon(sign_in_provider));
  InTurn(auth, [auth, provider, result = std::move(result)] {
    AnswerAuthResult(
        auth, CurrentUserNow(auth).ReauthenticateWithProvider(provider.get()),
        result, UserUnbacked());
  });
}

void FirebaseAuthPlugin::Reload(const AuthPigeonFirebaseApp& app,
                                ValueResult<PigeonUserDetails> result) {
  auth::Auth* auth = AuthForApp(app);
  if (auth == nullptr) return result(NoAppError(app.app_name()));
  InTurn(auth, [auth, result = std::move(result)] {
    AnswerCurrentUserDetails(auth, CurrentUserNow(auth).Reload(), result);
  });
}

void FirebaseAuthPlugin::SendEmailVerification(
    const AuthPigeonFirebaseApp& app,
    const PigeonActionCodeSettings* action_code_settings, VoidResult result) {
  auth::Auth* auth = AuthForApp(app);
  if (auth == nullptr) return result(NoAppError(app.app_name()));
  std::optional<auth::ActionCodeSettings> settings =
      OptionalSettings(action_code_settings);
  InTurn(auth, [auth, settings, result = std::move(result)] {
    AnswerVoid(CurrentUserNow(auth).SendEmailVerification(settings ? &*settings
                                                                   : nullptr),
               result, UserUnbacked());
  });
}

void FirebaseAuthPlugin::Unlink(const AuthPigeonFirebaseApp& app,
                                const std::string& provider_id,
                                ValueResult<PigeonUserCredential> result) {
  auth::Auth* auth = AuthForApp(app);
  if (auth == nullptr) return result(NoAppError(app.app_name()));
  InTurn(auth, [auth, provider_id, result = std::move(result)] {
    AnswerAuthResult(auth, CurrentUserNow(auth).Unlink(provider_id.c_str()),
                     result, UserUnbacked());
  });
}

void FirebaseAuthPlugin::UpdateEmail(const AuthPigeonFirebaseApp& app,
                                     const std::string& new_email,
                                     ValueResult<PigeonUserDetails> result) {
  auth::Auth* auth = AuthForApp(app);
  if (auth == nullptr) return result(NoAppError(app.app_name()));
  InTurn(auth, [auth, new_email, result = std::move(result)] {
    AnswerCurrentUserDetails(
        auth, CurrentUserNow(auth).UpdateEmail(new_email.c_str()), result);
  });
}

void FirebaseAuthPlugin::UpdatePassword(const AuthPigeonFirebaseApp& app,
                                        const std::string& new_password,
                                        ValueResult<PigeonUserDetails> result) {
  auth::Auth* auth = AuthForApp(app);
  if (auth == nullptr) return result(NoAppError(app.app_name()));
  InTurn(auth, [auth, new_password, result = std::move(result)] {
    AnswerCurrentUserDetails(
        auth, CurrentUserNow(auth).UpdatePassword(new_password.c_str()),
        result);
  });
}

void FirebaseAuthPlugin::UpdatePhoneNumber(
    const AuthPigeonFirebaseApp& app, const EncodableMap& input,
    ValueResult<PigeonUserDetails> result) {
  auth::Auth* auth = AuthForApp(app);
  if (auth == nullptr) return result(NoAppError(app.app_name()));
  ErrorOr<auth::Credential> converted = PhoneCredentialFromMap(input);
  if (converted.has_error()) return result(converted.error());
  InTurn(auth, [auth, credential = std::move(converted).TakeValue(),
                result = std::move(result)] {
    auth::User user = CurrentUserNow(auth);
    AnswerValue(
        user.UpdatePhoneNumberCredential(credential), result,
        [auth](const Future<auth::User>&) {
          return FromSignedInUser(
              auth, [&] { return UserDetailsFromUser(CurrentUserNow(auth)); });
        },
        UserUnbacked(user, credential));
  });
}

void FirebaseAuthPlugin::UpdateProfile(const AuthPigeonFirebaseApp& app,
                                       const PigeonUserProfile& profile,
                                       ValueResult<PigeonUserDetails> result) {
  auth::Auth* auth = AuthForApp(app);
  if (auth == nullptr) return result(NoAppError(app.app_name()));
  InTurn(auth, [auth, profile, result = std::move(result)] {
    // The texts point into this copy of the profile, alive for the call.
    AnswerCurrentUserDetails(
        auth,
        CurrentUserNow(auth).UpdateUserProfile(ProfileFromPigeon(profile)),
        result);
  });
}

void FirebaseAuthPlugin::VerifyBeforeUpdateEmail(
    const AuthPigeonFirebaseApp& app, const std::string& new_email,
    const PigeonActionCodeSettings* action_code_settings, VoidResult result) {
  auth::Auth* auth = AuthForApp(app);
  if (auth == nullptr) return result(NoAppError(app.app_name()));
  std::optional<auth::ActionCodeSettings> settings =
      OptionalSettings(action_code_settings);
  InTurn(auth, [auth, new_email, settings, result = std::move(result)] {
    AnswerVoid(CurrentUserNow(auth).SendEmailVerificationBeforeUpdatingEmail(
                   new_email.c_str(), settings ? &*settings : nullptr),
               result, UserUnbacked());
  });
}

}  // namespace firebase_auth_windows
