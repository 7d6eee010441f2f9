#ifndef BRIDGES_CORE_HOST_API_H_
#define BRIDGES_CORE_HOST_API_H_

#include <functional>
#include <optional>
#include <string>

#include "bridges/core/records.h"
#include "bridges/pigeon/flutter_error.h"
#include "bridges/pigeon/record_serializer.h"
#include "platform/flutter/binary_messenger.h"
#include "platform/flutter/encodable_value.h"
#include "platform/flutter/standard_message_codec.h"

namespace firebase_core_windows {

// The error a core operation answers with.
class FlutterError : public pigeon::FlutterError {
 public:
  using pigeon::FlutterError::FlutterError;
};

template <typename T>
using ErrorOr = pigeon::ErrorOr<T, FlutterError>;

// The serializer of FirebaseCoreHostApi's messages: code 128 carries a
// PigeonFirebaseOptions, 129 a PigeonInitializeResponse.
//
// Thread-safety: immutable; one instance per process.
class FirebaseCoreHostApiCodecSerializer : public pigeon::RecordSerializer {
 public:
  static const FirebaseCoreHostApiCodecSerializer& GetInstance();

 private:
  FirebaseCoreHostApiCodecSerializer();
};

// Creates apps and lists them, for the interface code. Each operation
// answers once through its result callback, at once or later from any
// thread.
class FirebaseCoreHostApi {
 public:
  FirebaseCoreHostApi(const FirebaseCoreHostApi&) = delete;
  FirebaseCoreHostApi& operator=(const FirebaseCoreHostApi&) = delete;
  virtual ~FirebaseCoreHostApi() = default;

  virtual void InitializeApp(
      const std::string& app_name,
      const PigeonFirebaseOptions& initialize_app_request,
      std::function<void(ErrorOr<PigeonInitializeResponse> reply)> result) = 0;
  // A list of PigeonInitializeResponse custom values.
  virtual void InitializeCore(
      std::function<void(ErrorOr<flutter::EncodableList> reply)> result) = 0;
  virtual void OptionsFromResource(
      std::function<void(ErrorOr<PigeonFirebaseOptions> reply)> result) = 0;

  // The codec of the interface's channels (over its record serializer).
  static const flutter::StandardMessageCodec& SharedCodec();
  // Binds the channels of initializeApp, initializeCore and
  // optionsFromResource to `api`, or unbinds them when `api` is null. `api`
  // must stay alive while bound.
  static void InstallHandlers(flutter::BinaryMessenger* messenger,
                              FirebaseCoreHostApi* api);

 protected:
  FirebaseCoreHostApi() = default;
};

// Per-app settings the interface code may send. No records: the plain
// standard codec.
class FirebaseAppHostApi {
 public:
  FirebaseAppHostApi(const FirebaseAppHostApi&) = delete;
  FirebaseAppHostApi& operator=(const FirebaseAppHostApi&) = delete;
  virtual ~FirebaseAppHostApi() = default;

  virtual void SetAutomaticDataCollectionEnabled(
      const std::string& app_name, bool enabled,
      std::function<void(std::optional<FlutterError> reply)> result) = 0;
  virtual void SetAutomaticResourceManagementEnabled(
      const std::string& app_name, bool enabled,
      std::function<void(std::optional<FlutterError> reply)> result) = 0;
  virtual void Delete(
      const std::string& app_name,
      std::function<void(std::optional<FlutterError> reply)> result) = 0;

  static const flutter::StandardMessageCodec& SharedCodec();
  // Binds setAutomaticDataCollectionEnabled,
  // setAutomaticResourceManagementEnabled and delete likewise.
  static void InstallHandlers(flutter::BinaryMessenger* messenger,
                              FirebaseAppHostApi* api);

 protected:
  FirebaseAppHostApi() = default;
};

}  // namespace firebase_core_windows

#endif  // BRIDGES_CORE_HOST_API_H_
