/*
 * Binds the methods of the two core host interfaces to their message channels. Each
 * InstallHandlers builds a binder over the messenger and the interface's shared codec, then binds
 * one handler per method. Each handler reads positional arguments with Arguments and answers an
 * error reply as soon as any argument fails. Otherwise it calls the interface method with a result
 * adapter that turns the method's ErrorOr or optional error into the channel reply. The core
 * interface's codec sits on a process-wide record serializer for its two records; the app
 * interface uses the plain standard codec.
 */
#include "bridges/core/host_api.h"

#include <utility>

#include "bridges/pigeon/arguments.h"
#include "bridges/pigeon/host_api.h"

namespace firebase_core_windows {

namespace {

using flutter::EncodableList;
using flutter::EncodableValue;
using pigeon::Arguments;
using pigeon::ErrorReply;
using pigeon::Reply;

// The core channels carry no package word and no suffix.
template <typename Api>
pigeon::HostApiBinder<Api> Binder(flutter::BinaryMessenger* messenger,
                                  const char* interface_name, Api* api) {
  // The empty package word and suffix leave each channel name as prefix, interface and method
  // only.
  return pigeon::HostApiBinder<Api>(messenger, &Api::SharedCodec(), "",
                                    interface_name, "", api);
}

// The two app settings share their arguments: the app's name and a flag.
template <void (FirebaseAppHostApi::*kSet)(
    const std::string&, bool, std::function<void(std::optional<FlutterError>)>)>
void HandleAppFlag(FirebaseAppHostApi& api, const EncodableValue& message,
                   const Reply& reply) {
  // Both arguments are read before the check. When both are bad, as with [null, null], the tests
  // see the app_name failure reported.
  Arguments args(message);
  std::optional<std::string> app_name =
      args.Required<std::string>(0, "app_name");
  std::optional<bool> enabled = args.Required<bool>(1, "enabled");
  // Returning here keeps the unset optionals below from being dereferenced.
  if (!args.ok()) return reply(ErrorReply(args.failure()));
  (api.*kSet)(*app_name, *enabled, pigeon::VoidResult<FlutterError>(reply));
}

}  // namespace

const FirebaseCoreHostApiCodecSerializer&
FirebaseCoreHostApiCodecSerializer::GetInstance() {
  // Never destroyed: the codec built on it is shared for the whole process.
  static const FirebaseCoreHostApiCodecSerializer* instance =
      new FirebaseCoreHostApiCodecSerializer();
  return *instance;
}

// Codes follow the byte order of the record class names.
FirebaseCoreHostApiCodecSerializer::FirebaseCoreHostApiCodecSerializer()
    : RecordSerializer(
          {For<PigeonFirebaseOptions>(), For<PigeonInitializeResponse>()}) {}

const flutter::StandardMessageCodec& FirebaseCoreHostApi::SharedCodec() {
  // The standard codec is built over the record serializer, which is how codes 128 and 129 are
  // read and written on these channels.
  return flutter::StandardMessageCodec::GetInstance(
      &FirebaseCoreHostApiCodecSerializer::GetInstance());
}

void FirebaseCoreHostApi::InstallHandlers(flutter::BinaryMessenger* messenger,
                                          FirebaseCoreHostApi* api) {
  auto binder = Binder(messenger, "FirebaseCoreHostApi", api);
  binder.Bind(
      "initializeApp", [](FirebaseCoreHostApi& api,
                          const EncodableValue& message, const Reply& reply) {
        // A null at either position becomes an "unexpectedly null" error reply, and InitializeApp
        // is not called.
        Arguments args(message);
        std::optional<std::string> app_name =
            args.Required<std::string>(0, "app_name");
        std::optional<PigeonFirebaseOptions> request =
            args.Required<PigeonFirebaseOptions>(1, "initialize_app_request");
        if (!args.ok()) return reply(ErrorReply(args.failure()));
        api.InitializeApp(
            *app_name, *request,
            pigeon::ValueResult<PigeonInitializeResponse, FlutterError>(reply));
      });
  // The message is ignored, so any decodable payload reaches InitializeCore. Undecodable bytes are
  // answered before this handler runs.
  binder.Bind("initializeCore", [](FirebaseCoreHostApi& api,
                                   const EncodableValue&, const Reply& reply) {
    api.InitializeCore(pigeon::ValueResult<EncodableList, FlutterError>(reply));
  });
  binder.Bind(
      "optionsFromResource",
      [](FirebaseCoreHostApi& api, const EncodableValue&, const Reply& reply) {
        // Like initializeCore, this handler reads no arguments from the message.
        api.OptionsFromResource(
            pigeon::ValueResult<PigeonFirebaseOptions, FlutterError>(reply));
      });
}

const flutter::StandardMessageCodec& FirebaseAppHostApi::SharedCodec() {
  // No records travel on the app channels, so the plain standard codec is enough.
  return flutter::StandardMessageCodec::GetInstance();
}

void FirebaseAppHostApi::InstallHandlers(flutter::BinaryMessenger* messenger,
                                         FirebaseAppHostApi* api) {
  auto binder = Binder(messenger, "FirebaseAppHostApi", api);
  // One handler template serves both flags, with one instance for each member pointer.
  binder.Bind(
      "setAutomaticDataCollectionEnabled",
      HandleAppFlag<&FirebaseAppHostApi::SetAutomaticDataCollectionEnabled>);
  binder.Bind("setAutomaticResourceManagementEnabled",
              HandleAppFlag<
                  &FirebaseAppHostApi::SetAutomaticResourceManagementEnabled>);
  binder.Bind("delete", [](FirebaseAppHostApi& api,
                           const EncodableValue& message, const Reply& reply) {
    Arguments args(message);
    std::optional<std::string> app_name =
        args.Required<std::string>(0, "app_name");
    if (!args.ok()) return reply(ErrorReply(args.failure()));
    // Only the name is checked here. Whether the app exists is left to Delete.
    api.Delete(*app_name, pigeon::VoidResult<FlutterError>(reply));
  });
}

}  // namespace firebase_core_windows
