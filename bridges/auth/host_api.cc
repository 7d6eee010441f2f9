/*
 * Connects named method channels on a Flutter binary messenger to a native auth implementation,
 * split into an app-level interface and a user-level interface. For each interface a serializer
 * built once from one shared record list backs a StandardMessageCodec, and Binder fetches that
 * codec through Api::SharedCodec() when it sets up the channels. InstallHandlers then binds one
 * handler per method name. Each handler reads positional arguments from the message and replies
 * with an error, without touching the api, if any read failed. Otherwise it calls the matching api
 * method with a result object that wraps the reply, and the api answers through that object.
 */
#include "bridges/auth/host_api.h"

#include <utility>
#include <vector>

#include "bridges/pigeon/arguments.h"
#include "bridges/pigeon/host_api.h"

namespace firebase_auth_windows {

namespace {

using flutter::EncodableValue;
using pigeon::Arguments;
using pigeon::ErrorReply;
using pigeon::RecordSerializer;
using pigeon::Reply;

// In code order: the byte order of the class names.
std::vector<RecordSerializer::RecordCodec> AuthRecords() {
  // A fresh vector is built on every call. Both serializers below are constructed from it, so the
  // two channel codecs know exactly the same record types in the same order. Adding, removing or
  // moving an entry therefore changes what both interfaces can exchange at once, not just one of
  // them.
  return {
      RecordSerializer::For<AuthPigeonFirebaseApp>(),            // 128
      RecordSerializer::For<PigeonActionCodeInfo>(),             // 129
      RecordSerializer::For<PigeonActionCodeInfoData>(),         // 130
      RecordSerializer::For<PigeonActionCodeSettings>(),         // 131
      RecordSerializer::For<PigeonAdditionalUserInfo>(),         // 132
      RecordSerializer::For<PigeonAuthCredential>(),             // 133
      RecordSerializer::For<PigeonFirebaseAuthSettings>(),       // 134
      RecordSerializer::For<PigeonIdTokenResult>(),              // 135
      RecordSerializer::For<PigeonMultiFactorInfo>(),            // 136
      RecordSerializer::For<PigeonMultiFactorSession>(),         // 137
      RecordSerializer::For<PigeonPhoneMultiFactorAssertion>(),  // 138
      RecordSerializer::For<PigeonSignInProvider>(),             // 139
      RecordSerializer::For<PigeonTotpSecret>(),                 // 140
      RecordSerializer::For<PigeonUserCredential>(),             // 141
      RecordSerializer::For<PigeonUserDetails>(),                // 142
      RecordSerializer::For<PigeonUserInfo>(),                   // 143
      RecordSerializer::For<PigeonUserProfile>(),                // 144
      RecordSerializer::For<PigeonVerifyPhoneNumberRequest>(),   // 145
  };
}

// Templated so both interfaces share one setup path. It only compiles for an Api that provides a
// static SharedCodec(), and the address it takes from that codec must stay valid for as long as
// the bound channels are in use.
template <typename Api>
pigeon::HostApiBinder<Api> Binder(flutter::BinaryMessenger* messenger,
                                  const char* interface_name,
                                  std::string_view suffix, Api* api) {
  // The api is handed over as a raw pointer and reaches each bound handler as Api&. Nothing here
  // takes ownership of it or checks it for null. The package name, interface name and suffix are
  // passed on exactly as given.
  return pigeon::HostApiBinder<Api>(messenger, &Api::SharedCodec(),
                                    kChannelPackage, interface_name, suffix,
                                    api);
}

}  // namespace

// Never destroyed: the codecs built on them are shared for the whole
// process.
const FirebaseAuthHostApiCodecSerializer&
FirebaseAuthHostApiCodecSerializer::GetInstance() {
  // A function-local static is initialised only once, even if several threads make the first call
  // at the same moment. The object comes from new and is never deleted, so the returned reference
  // stays valid until the process exits.
  static const FirebaseAuthHostApiCodecSerializer* instance =
      new FirebaseAuthHostApiCodecSerializer();
  return *instance;
}

// Fills the base RecordSerializer with the shared list from AuthRecords, so this serializer
// handles the same record types as the user serializer.
FirebaseAuthHostApiCodecSerializer::FirebaseAuthHostApiCodecSerializer()
    : RecordSerializer(AuthRecords()) {}

// Uses the same once-only, never-freed pattern as the serializer above. This is a separate object
// even though its record list is identical, so each interface's codec is tied to its own
// serializer pointer.
const FirebaseAuthUserHostApiCodecSerializer&
FirebaseAuthUserHostApiCodecSerializer::GetInstance() {
  static const FirebaseAuthUserHostApiCodecSerializer* instance =
      new FirebaseAuthUserHostApiCodecSerializer();
  return *instance;
}

FirebaseAuthUserHostApiCodecSerializer::FirebaseAuthUserHostApiCodecSerializer()
    : RecordSerializer(AuthRecords()) {}

// StandardMessageCodec::GetInstance returns a codec tied to the serializer pointer it is given, so
// repeated calls hand back the same codec. That codec depends on the serializer outliving it,
// which the never-deleted singleton provides.
const flutter::StandardMessageCodec& FirebaseAuthHostApi::SharedCodec() {
  return flutter::StandardMessageCodec::GetInstance(
      &FirebaseAuthHostApiCodecSerializer::GetInstance());
}

// Every Bind below follows one pattern. It reads arguments by fixed index, checks args.ok() once
// after all reads, then calls the api with a result wrapping reply. The indices must match the
// order in which the sender packs the arguments for that method.
void FirebaseAuthHostApi::InstallHandlers(flutter::BinaryMessenger* messenger,
                                          FirebaseAuthHostApi* api,
                                          std::string_view suffix) {
  auto binder = Binder(messenger, "FirebaseAuthHostApi", suffix, api);
  binder.Bind("registerIdTokenListener", [](FirebaseAuthHostApi& api,
                                            const EncodableValue& message,
                                            const Reply& reply) {
    Arguments args(message);
    std::optional<AuthPigeonFirebaseApp> app =
        args.Required<AuthPigeonFirebaseApp>(0, "app");
    // The lambda returns void, so return reply(...) sends the error and ends the handler before
    // the api is reached. Dereferencing app below relies on ok() being true only when each
    // Required read produced a value.
    if (!args.ok()) return reply(ErrorReply(args.failure()));
    // Wrapping reply in a ValueResult typed for std::string means the api answers with either a
    // string or a FlutterError, and nothing else.
    api.RegisterIdTokenListener(
        *app, pigeon::ValueResult<std::string, FlutterError>(reply));
  });
  binder.Bind("registerAuthStateListener", [](FirebaseAuthHostApi& api,
                                              const EncodableValue& message,
                                              const Reply& reply) {
    Arguments args(message);
    std::optional<AuthPigeonFirebaseApp> app =
        args.Required<AuthPigeonFirebaseApp>(0, "app");
    if (!args.ok()) return reply(ErrorReply(args.failure()));
    api.RegisterAuthStateListener(
        *app, pigeon::ValueResult<std::string, FlutterError>(reply));
  });
  binder.Bind(
      "useEmulator", [](FirebaseAuthHostApi& api, const EncodableValue& message,
                        const Reply& reply) {
        Arguments args(message);
        std::optional<AuthPigeonFirebaseApp> app =
            args.Required<AuthPigeonFirebaseApp>(0, "app");
        // Each Required read is attempted even if an earlier one failed, because the single ok()
        // check comes only after all three reads.
        std::optional<std::string> host = args.Required<std::string>(1, "host");
        // The port arrives as a 64-bit integer and is passed on with no range check here. A value
        // such as 70000 reaches UseEmulator unchanged.
        std::optional<int64_t> port = args.Required<int64_t>(2, "port");
        if (!args.ok()) return reply(ErrorReply(args.failure()));
        // A VoidResult carries no value on success, so the caller only learns whether the call
        // completed or got a FlutterError.
        api.UseEmulator(*app, *host, *port,
                        pigeon::VoidResult<FlutterError>(reply));
      });
  binder.Bind("applyActionCode", [](FirebaseAuthHostApi& api,
                                    const EncodableValue& message,
                                    const Reply& reply) {
    Arguments args(message);
    std::optional<AuthPigeonFirebaseApp> app =
        args.Required<AuthPigeonFirebaseApp>(0, "app");
    std::optional<std::string> code = args.Required<std::string>(1, "code");
    if (!args.ok()) return reply(ErrorReply(args.failure()));
    // The code string is forwarded as received; whether it is empty or malformed is left to
    // ApplyActionCode to decide.
    api.ApplyActionCode(*app, *code, pigeon::VoidResult<FlutterError>(reply));
  });
  binder.Bind(
      "checkActionCode", [](FirebaseAuthHostApi& api,
                            const EncodableValue& message, const Reply& reply) {
        Arguments args(message);
        std::optional<AuthPigeonFirebaseApp> app =
            args.Required<AuthPigeonFirebaseApp>(0, "app");
        std::optional<std::string> code = args.Required<std::string>(1, "code");
        if (!args.ok()) return reply(ErrorReply(args.failure()));
        // This reply is a PigeonActionCodeInfo, a record type listed in AuthRecords, so it is
        // encoded through the same shared serializer that decodes app.
        api.CheckActionCode(
            *app, *code,
            pigeon::ValueResult<PigeonActionCodeInfo, FlutterError>(reply));
      });
  binder.Bind("confirmPasswordReset", [](FirebaseAuthHostApi& api,
                                         const EncodableValue& message,
                                         const Reply& reply) {
    Arguments args(message);
    std::optional<AuthPigeonFirebaseApp> app =
        args.Required<AuthPigeonFirebaseApp>(0, "app");
    std::optional<std::string> code = args.Required<std::string>(1, "code");
    std::optional<std::string> new_password =
        args.Required<std::string>(2, "new_password");
    // All three of app, code and new_password must pass before ConfirmPasswordReset runs. A single
    // bad entry sends one error reply and makes no call at all.
    if (!args.ok()) return reply(ErrorReply(args.failure()));
    api.ConfirmPasswordReset(*app, *code, *new_password,
                             pigeon::VoidResult<FlutterError>(reply));
  });
  binder.Bind(
      "createUserWithEmailAndPassword",
      [](FirebaseAuthHostApi& api, const EncodableValue& message,
         const Reply& reply) {
        Arguments args(message);
        std::optional<AuthPigeonFirebaseApp> app =
            args.Required<AuthPigeonFirebaseApp>(0, "app");
        std::optional<std::string> email =
            args.Required<std::string>(1, "email");
        std::optional<std::string> password =
            args.Required<std::string>(2, "password");
        if (!args.ok()) return reply(ErrorReply(args.failure()));
        // Email and password go through as plain strings, with no format or emptiness check in
        // this handler.
        api.CreateUserWithEmailAndPassword(
            *app, *email, *password,
            pigeon::ValueResult<PigeonUserCredential, FlutterError>(reply));
      });
  binder.Bind("signInAnonymously", [](FirebaseAuthHostApi& api,
                                      const EncodableValue& message,
                                      const Reply& reply) {
    Arguments args(message);
    std::optional<AuthPigeonFirebaseApp> app =
        args.Required<AuthPigeonFirebaseApp>(0, "app");
    if (!args.ok()) return reply(ErrorReply(args.failure()));
    api.SignInAnonymously(
        *app, pigeon::ValueResult<PigeonUserCredential, FlutterError>(reply));
  });
  binder.Bind("signInWithCredential", [](FirebaseAuthHostApi& api,
                                         const EncodableValue& message,
                                         const Reply& reply) {
    Arguments args(message);
    std::optional<AuthPigeonFirebaseApp> app =
        args.Required<AuthPigeonFirebaseApp>(0, "app");
    // The credential input stays an untyped EncodableMap rather than a record, so only the api
    // interprets its keys. The map is handed over by dereference from the local optional.
    std::optional<flutter::EncodableMap> input =
        args.Required<flutter::EncodableMap>(1, "input");
    if (!args.ok()) return reply(ErrorReply(args.failure()));
    api.SignInWithCredential(
        *app, *input,
        pigeon::ValueResult<PigeonUserCredential, FlutterError>(reply));
  });
  binder.Bind("signInWithCustomToken", [](FirebaseAuthHostApi& api,
                                          const EncodableValue& message,
                                          const Reply& reply) {
    Arguments args(message);
    std::optional<AuthPigeonFirebaseApp> app =
        args.Required<AuthPigeonFirebaseApp>(0, "app");
    // The custom token string is forwarded as it is; this handler does not inspect it.
    std::optional<std::string> token = args.Required<std::string>(1, "token");
    if (!args.ok()) return reply(ErrorReply(args.failure()));
    api.SignInWithCustomToken(
        *app, *token,
        pigeon::ValueResult<PigeonUserCredential, FlutterError>(reply));
  });
  binder.Bind("signInWithEmailAndPassword", [](FirebaseAuthHostApi& api,
                                               const EncodableValue& message,
                                               const Reply& reply) {
    Arguments args(message);
    std::optional<AuthPigeonFirebaseApp> app =
        args.Required<AuthPigeonFirebaseApp>(0, "app");
    std::optional<std::string> email = args.Required<std::string>(1, "email");
    std::optional<std::string> password =
        args.Required<std::string>(2, "password");
    if (!args.ok()) return reply(ErrorReply(args.failure()));
    api.SignInWithEmailAndPassword(
        *app, *email, *password,
        pigeon::ValueResult<PigeonUserCredential, FlutterError>(reply));
  });
  binder.Bind("signInWithEmailLink", [](FirebaseAuthHostApi& api,
                                        const EncodableValue& message,
                                        const Reply& reply) {
    Arguments args(message);
    std::optional<AuthPigeonFirebaseApp> app =
        args.Required<AuthPigeonFirebaseApp>(0, "app");
    std::optional<std::string> email = args.Required<std::string>(1, "email");
    std::optional<std::string> email_link =
        args.Required<std::string>(2, "email_link");
    if (!args.ok()) return reply(ErrorReply(args.failure()));
    api.SignInWithEmailLink(
        *app, *email, *email_link,
        pigeon::ValueResult<PigeonUserCredential, FlutterError>(reply));
  });
  binder.Bind("signInWithProvider", [](FirebaseAuthHostApi& api,
                                       const EncodableValue& message,
                                       const Reply& reply) {
    Arguments args(message);
    std::optional<AuthPigeonFirebaseApp> app =
        args.Required<AuthPigeonFirebaseApp>(0, "app");
    // The provider is decoded as a typed PigeonSignInProvider record, unlike the credential input
    // above, which stays a raw map.
    std::optional<PigeonSignInProvider> sign_in_provider =
        args.Required<PigeonSignInProvider>(1, "sign_in_provider");
    if (!args.ok()) return reply(ErrorReply(args.failure()));
    api.SignInWithProvider(
        *app, *sign_in_provider,
        pigeon::ValueResult<PigeonUserCredential, FlutterError>(reply));
  });
  binder.Bind("signOut", [](FirebaseAuthHostApi& api,
                            const EncodableValue& message, const Reply& reply) {
    Arguments args(message);
    std::optional<AuthPigeonFirebaseApp> app =
        args.Required<AuthPigeonFirebaseApp>(0, "app");
    if (!args.ok()) return reply(ErrorReply(args.failure()));
    // Only app is read for signOut, and the outcome is reported as success or a FlutterError.
    api.SignOut(*app, pigeon::VoidResult<FlutterError>(reply));
  });
  binder.Bind("fetchSignInMethodsForEmail", [](FirebaseAuthHostApi& api,
                                               const EncodableValue& message,
                                               const Reply& reply) {
    Arguments args(message);
    std::optional<AuthPigeonFirebaseApp> app =
        args.Required<AuthPigeonFirebaseApp>(0, "app");
    std::optional<std::string> email = args.Required<std::string>(1, "email");
    if (!args.ok()) return reply(ErrorReply(args.failure()));
    // The result is sent back as a generic EncodableList, so the element types are up to the api
    // that fills it.
    api.FetchSignInMethodsForEmail(
        *app, *email,
        pigeon::ValueResult<flutter::EncodableList, FlutterError>(reply));
  });
  binder.Bind("sendPasswordResetEmail", [](FirebaseAuthHostApi& api,
                                           const EncodableValue& message,
                                           const Reply& reply) {
    Arguments args(message);
    std::optional<AuthPigeonFirebaseApp> app =
        args.Required<AuthPigeonFirebaseApp>(0, "app");
    std::optional<std::string> email = args.Required<std::string>(1, "email");
    // The settings are read with Nullable instead of Required, and an empty optional is forwarded
    // as nullptr below.
    std::optional<PigeonActionCodeSettings> action_code_settings =
        args.Nullable<PigeonActionCodeSettings>(2, "action_code_settings");
    if (!args.ok()) return reply(ErrorReply(args.failure()));
    // The pointer refers to the optional that lives inside this lambda, so it is valid only while
    // SendPasswordResetEmail is executing. An api that finishes its work later must copy the
    // settings before returning.
    api.SendPasswordResetEmail(
        *app, *email, action_code_settings ? &*action_code_settings : nullptr,
        pigeon::VoidResult<FlutterError>(reply));
  });
  binder.Bind("sendSignInLinkToEmail", [](FirebaseAuthHostApi& api,
                                          const EncodableValue& message,
                                          const Reply& reply) {
    Arguments args(message);
    std::optional<AuthPigeonFirebaseApp> app =
        args.Required<AuthPigeonFirebaseApp>(0, "app");
    std::optional<std::string> email = args.Required<std::string>(1, "email");
    // Unlike in sendPasswordResetEmail, the settings here are read with Required. The api
    // therefore gets a reference, never a null pointer.
    std::optional<PigeonActionCodeSettings> action_code_settings =
        args.Required<PigeonActionCodeSettings>(2, "action_code_settings");
    if (!args.ok()) return reply(ErrorReply(args.failure()));
    api.SendSignInLinkToEmail(*app, *email, *action_code_settings,
                              pigeon::VoidResult<FlutterError>(reply));
  });
  binder.Bind("setLanguageCode", [](FirebaseAuthHostApi& api,
                                    const EncodableValue& message,
                                    const Reply& reply) {
    Arguments args(message);
    std::optional<AuthPigeonFirebaseApp> app =
        args.Required<AuthPigeonFirebaseApp>(0, "app");
    // Read with Lenient rather than Nullable. Either way an empty result is forwarded as nullptr,
    // and the pointer has the same lifetime limit as the nullable settings above.
    std::optional<std::string> language_code =
        args.Lenient<std::string>(1, "language_code");
    if (!args.ok()) return reply(ErrorReply(args.failure()));
    // The reply is a string, so the api answers with a language code value rather than a bare
    // success.
    api.SetLanguageCode(*app, language_code ? &*language_code : nullptr,
                        pigeon::ValueResult<std::string, FlutterError>(reply));
  });
  binder.Bind("setSettings", [](FirebaseAuthHostApi& api,
                                const EncodableValue& message,
                                const Reply& reply) {
    Arguments args(message);
    std::optional<AuthPigeonFirebaseApp> app =
        args.Required<AuthPigeonFirebaseApp>(0, "app");
    // The settings record is required, so an api call always receives a complete
    // PigeonFirebaseAuthSettings to apply.
    std::optional<PigeonFirebaseAuthSettings> settings =
        args.Required<PigeonFirebaseAuthSettings>(1, "settings");
    if (!args.ok()) return reply(ErrorReply(args.failure()));
    api.SetSettings(*app, *settings, pigeon::VoidResult<FlutterError>(reply));
  });
  binder.Bind("verifyPasswordResetCode", [](FirebaseAuthHostApi& api,
                                            const EncodableValue& message,
                                            const Reply& reply) {
    Arguments args(message);
    std::optional<AuthPigeonFirebaseApp> app =
        args.Required<AuthPigeonFirebaseApp>(0, "app");
    std::optional<std::string> code = args.Required<std::string>(1, "code");
    if (!args.ok()) return reply(ErrorReply(args.failure()));
    api.VerifyPasswordResetCode(
        *app, *code, pigeon::ValueResult<std::string, FlutterError>(reply));
  });
  binder.Bind("verifyPhoneNumber", [](FirebaseAuthHostApi& api,
                                      const EncodableValue& message,
                                      const Reply& reply) {
    Arguments args(message);
    std::optional<AuthPigeonFirebaseApp> app =
        args.Required<AuthPigeonFirebaseApp>(0, "app");
    // The request is decoded as a typed PigeonVerifyPhoneNumberRequest record through the shared
    // serializer.
    std::optional<PigeonVerifyPhoneNumberRequest> request =
        args.Required<PigeonVerifyPhoneNumberRequest>(1, "request");
    if (!args.ok()) return reply(ErrorReply(args.failure()));
    // Although the request is a record, the reply is a plain string.
    api.VerifyPhoneNumber(
        *app, *request, pigeon::ValueResult<std::string, FlutterError>(reply));
  });
  binder.Bind("revokeTokenWithAuthorizationCode",
              [](FirebaseAuthHostApi& api, const EncodableValue& message,
                 const Reply& reply) {
                Arguments args(message);
                std::optional<AuthPigeonFirebaseApp> app =
                    args.Required<AuthPigeonFirebaseApp>(0, "app");
                std::optional<std::string> authorization_code =
                    args.Required<std::string>(1, "authorization_code");
                // The authorization code must be present before the api is called; once it is,
                // RevokeTokenWithAuthorizationCode reports only success or an error.
                if (!args.ok()) return reply(ErrorReply(args.failure()));
                api.RevokeTokenWithAuthorizationCode(
                    *app, *authorization_code,
                    pigeon::VoidResult<FlutterError>(reply));
              });
}

// Built over the user serializer rather than the auth one. The two hold the same records, but this
// interface gets its own codec instance.
const flutter::StandardMessageCodec& FirebaseAuthUserHostApi::SharedCodec() {
  return flutter::StandardMessageCodec::GetInstance(
      &FirebaseAuthUserHostApiCodecSerializer::GetInstance());
}

void FirebaseAuthUserHostApi::InstallHandlers(
    flutter::BinaryMessenger* messenger, FirebaseAuthUserHostApi* api,
    std::string_view suffix) {
  // Handlers here follow the same read, check, call pattern as the auth interface, but they are
  // bound under the FirebaseAuthUserHostApi interface name.
  auto binder = Binder(messenger, "FirebaseAuthUserHostApi", suffix, api);
  binder.Bind("delete", [](FirebaseAuthUserHostApi& api,
                           const EncodableValue& message, const Reply& reply) {
    Arguments args(message);
    std::optional<AuthPigeonFirebaseApp> app =
        args.Required<AuthPigeonFirebaseApp>(0, "app");
    if (!args.ok()) return reply(ErrorReply(args.failure()));
    // Delete receives only app and answers with success or a FlutterError.
    api.Delete(*app, pigeon::VoidResult<FlutterError>(reply));
  });
  binder.Bind("getIdToken", [](FirebaseAuthUserHostApi& api,
                               const EncodableValue& message,
                               const Reply& reply) {
    Arguments args(message);
    std::optional<AuthPigeonFirebaseApp> app =
        args.Required<AuthPigeonFirebaseApp>(0, "app");
    // force_refresh is required, so the caller must always send an explicit boolean; there is no
    // default value here.
    std::optional<bool> force_refresh = args.Required<bool>(1, "force_refresh");
    if (!args.ok()) return reply(ErrorReply(args.failure()));
    api.GetIdToken(
        *app, *force_refresh,
        pigeon::ValueResult<PigeonIdTokenResult, FlutterError>(reply));
  });
  binder.Bind("linkWithCredential", [](FirebaseAuthUserHostApi& api,
                                       const EncodableValue& message,
                                       const Reply& reply) {
    Arguments args(message);
    std::optional<AuthPigeonFirebaseApp> app =
        args.Required<AuthPigeonFirebaseApp>(0, "app");
    // As with signInWithCredential, the credential stays an untyped map that only
    // LinkWithCredential interprets.
    std::optional<flutter::EncodableMap> input =
        args.Required<flutter::EncodableMap>(1, "input");
    if (!args.ok()) return reply(ErrorReply(args.failure()));
    api.LinkWithCredential(
        *app, *input,
        pigeon::ValueResult<PigeonUserCredential, FlutterError>(reply));
  });
  binder.Bind("linkWithProvider", [](FirebaseAuthUserHostApi& api,
                                     const EncodableValue& message,
                                     const Reply& reply) {
    Arguments args(message);
    std::optional<AuthPigeonFirebaseApp> app =
        args.Required<AuthPigeonFirebaseApp>(0, "app");
    std::optional<PigeonSignInProvider> sign_in_provider =
        args.Required<PigeonSignInProvider>(1, "sign_in_provider");
    if (!args.ok()) return reply(ErrorReply(args.failure()));
    api.LinkWithProvider(
        *app, *sign_in_provider,
        pigeon::ValueResult<PigeonUserCredential, FlutterError>(reply));
  });
  binder.Bind("reauthenticateWithCredential", [](FirebaseAuthUserHostApi& api,
                                                 const EncodableValue& message,
                                                 const Reply& reply) {
    Arguments args(message);
    std::optional<AuthPigeonFirebaseApp> app =
        args.Required<AuthPigeonFirebaseApp>(0, "app");
    // Reauthentication takes the same untyped credential map as linking. It is read at index 1
    // after app.
    std::optional<flutter::EncodableMap> input =
        args.Required<flutter::EncodableMap>(1, "input");
    if (!args.ok()) return reply(ErrorReply(args.failure()));
    api.ReauthenticateWithCredential(
        *app, *input,
        pigeon::ValueResult<PigeonUserCredential, FlutterError>(reply));
  });
  binder.Bind("reauthenticateWithProvider", [](FirebaseAuthUserHostApi& api,
                                               const EncodableValue& message,
                                               const Reply& reply) {
    Arguments args(message);
    std::optional<AuthPigeonFirebaseApp> app =
        args.Required<AuthPigeonFirebaseApp>(0, "app");
    std::optional<PigeonSignInProvider> sign_in_provider =
        args.Required<PigeonSignInProvider>(1, "sign_in_provider");
    if (!args.ok()) return reply(ErrorReply(args.failure()));
    api.ReauthenticateWithProvider(
        *app, *sign_in_provider,
        pigeon::ValueResult<PigeonUserCredential, FlutterError>(reply));
  });
  binder.Bind("reload", [](FirebaseAuthUserHostApi& api,
                           const EncodableValue& message, const Reply& reply) {
    Arguments args(message);
    std::optional<AuthPigeonFirebaseApp> app =
        args.Required<AuthPigeonFirebaseApp>(0, "app");
    if (!args.ok()) return reply(ErrorReply(args.failure()));
    // Reload answers with PigeonUserDetails, as do the update methods below, rather than with a
    // PigeonUserCredential.
    api.Reload(*app,
               pigeon::ValueResult<PigeonUserDetails, FlutterError>(reply));
  });
  binder.Bind("sendEmailVerification", [](FirebaseAuthUserHostApi& api,
                                          const EncodableValue& message,
                                          const Reply& reply) {
    Arguments args(message);
    std::optional<AuthPigeonFirebaseApp> app =
        args.Required<AuthPigeonFirebaseApp>(0, "app");
    // The settings sit at index 1 here, because this method has no email argument before them. An
    // empty optional is forwarded as nullptr.
    std::optional<PigeonActionCodeSettings> action_code_settings =
        args.Nullable<PigeonActionCodeSettings>(1, "action_code_settings");
    if (!args.ok()) return reply(ErrorReply(args.failure()));
    // The pointer refers to the lambda's local optional and is valid only during this call.
    api.SendEmailVerification(
        *app, action_code_settings ? &*action_code_settings : nullptr,
        pigeon::VoidResult<FlutterError>(reply));
  });
  binder.Bind("unlink", [](FirebaseAuthUserHostApi& api,
                           const EncodableValue& message, const Reply& reply) {
    Arguments args(message);
    std::optional<AuthPigeonFirebaseApp> app =
        args.Required<AuthPigeonFirebaseApp>(0, "app");
    std::optional<std::string> provider_id =
        args.Required<std::string>(1, "provider_id");
    if (!args.ok()) return reply(ErrorReply(args.failure()));
    // Unlink answers with a PigeonUserCredential, while the update methods answer with
    // PigeonUserDetails.
    api.Unlink(*app, *provider_id,
               pigeon::ValueResult<PigeonUserCredential, FlutterError>(reply));
  });
  binder.Bind(
      "updateEmail", [](FirebaseAuthUserHostApi& api,
                        const EncodableValue& message, const Reply& reply) {
        Arguments args(message);
        std::optional<AuthPigeonFirebaseApp> app =
            args.Required<AuthPigeonFirebaseApp>(0, "app");
        std::optional<std::string> new_email =
            args.Required<std::string>(1, "new_email");
        if (!args.ok()) return reply(ErrorReply(args.failure()));
        // The new email is passed through unchecked, and the updated user comes back as
        // PigeonUserDetails.
        api.UpdateEmail(
            *app, *new_email,
            pigeon::ValueResult<PigeonUserDetails, FlutterError>(reply));
      });
  binder.Bind(
      "updatePassword", [](FirebaseAuthUserHostApi& api,
                           const EncodableValue& message, const Reply& reply) {
        Arguments args(message);
        std::optional<AuthPigeonFirebaseApp> app =
            args.Required<AuthPigeonFirebaseApp>(0, "app");
        std::optional<std::string> new_password =
            args.Required<std::string>(1, "new_password");
        if (!args.ok()) return reply(ErrorReply(args.failure()));
        api.UpdatePassword(
            *app, *new_password,
            pigeon::ValueResult<PigeonUserDetails, FlutterError>(reply));
      });
  binder.Bind("updatePhoneNumber", [](FirebaseAuthUserHostApi& api,
                                      const EncodableValue& message,
                                      const Reply& reply) {
    Arguments args(message);
    std::optional<AuthPigeonFirebaseApp> app =
        args.Required<AuthPigeonFirebaseApp>(0, "app");
    // The phone update takes an untyped credential map, like linkWithCredential, but it answers
    // with PigeonUserDetails.
    std::optional<flutter::EncodableMap> input =
        args.Required<flutter::EncodableMap>(1, "input");
    if (!args.ok()) return reply(ErrorReply(args.failure()));
    api.UpdatePhoneNumber(
        *app, *input,
        pigeon::ValueResult<PigeonUserDetails, FlutterError>(reply));
  });
  binder.Bind(
      "updateProfile", [](FirebaseAuthUserHostApi& api,
                          const EncodableValue& message, const Reply& reply) {
        Arguments args(message);
        std::optional<AuthPigeonFirebaseApp> app =
            args.Required<AuthPigeonFirebaseApp>(0, "app");
        // The profile is a typed PigeonUserProfile record that is required, so UpdateProfile
        // always receives one.
        std::optional<PigeonUserProfile> profile =
            args.Required<PigeonUserProfile>(1, "profile");
        if (!args.ok()) return reply(ErrorReply(args.failure()));
        api.UpdateProfile(
            *app, *profile,
            pigeon::ValueResult<PigeonUserDetails, FlutterError>(reply));
      });
  binder.Bind("verifyBeforeUpdateEmail", [](FirebaseAuthUserHostApi& api,
                                            const EncodableValue& message,
                                            const Reply& reply) {
    Arguments args(message);
    std::optional<AuthPigeonFirebaseApp> app =
        args.Required<AuthPigeonFirebaseApp>(0, "app");
    std::optional<std::string> new_email =
        args.Required<std::string>(1, "new_email");
    // The settings at index 2 are nullable, unlike the required new_email at index 1.
    std::optional<PigeonActionCodeSettings> action_code_settings =
        args.Nullable<PigeonActionCodeSettings>(2, "action_code_settings");
    if (!args.ok()) return reply(ErrorReply(args.failure()));
    // The settings pointer, when not null, refers to the lambda's local optional.
    // VerifyBeforeUpdateEmail must copy it if it needs the settings after it returns.
    api.VerifyBeforeUpdateEmail(
        *app, *new_email,
        action_code_settings ? &*action_code_settings : nullptr,
        pigeon::VoidResult<FlutterError>(reply));
  });
}

}  // namespace firebase_auth_windows
