/*
 * Converts the two records to and from the positional lists that the standard codec carries.
 * Decoding reads each position through a lenient FieldReader, so a short list or a wrongly typed
 * value leaves a default instead of failing. Encoding writes every position back in the same
 * order, turning unset optionals into null through ToWire. A response nests its options as a plain
 * list and uses the options record's own list methods to decode and encode them.
 */
#include "bridges/core/records.h"

#include <utility>

#include "bridges/pigeon/record_fields.h"
#include "bridges/pigeon/wire.h"

namespace firebase_core_windows {

using flutter::EncodableList;
using flutter::EncodableValue;
using pigeon::FieldReader;
using pigeon::ToWire;

PigeonFirebaseOptions::PigeonFirebaseOptions(std::string api_key,
                                             std::string app_id,
                                             std::string messaging_sender_id,
                                             std::string project_id)
    : api_key_(std::move(api_key)),
      app_id_(std::move(app_id)),
      messaging_sender_id_(std::move(messaging_sender_id)),
      project_id_(std::move(project_id)) {}

PigeonFirebaseOptions PigeonFirebaseOptions::DecodeFromList(
    const EncodableList& list) {
  PigeonFirebaseOptions options;
  // Leniency in practice: a two-value list sets api_key and app_id and leaves the sender and
  // project id as empty strings.
  FieldReader fields(list, kFieldCount, FieldReader::Mode::kLenient);
  fields.Required(0, &options.api_key_);
  fields.Required(1, &options.app_id_);
  fields.Required(2, &options.messaging_sender_id_);
  fields.Required(3, &options.project_id_);
  fields.Optional(4, &options.auth_domain_);
  fields.Optional(5, &options.database_url_);
  fields.Optional(6, &options.storage_bucket_);
  fields.Optional(7, &options.measurement_id_);
  fields.Optional(8, &options.tracking_id_);
  fields.Optional(9, &options.deep_link_url_scheme_);
  fields.Optional(10, &options.android_client_id_);
  fields.Optional(11, &options.ios_client_id_);
  fields.Optional(12, &options.ios_bundle_id_);
  fields.Optional(13, &options.app_group_id_);
  return options;
}

// Always fourteen values. The first four stay strings even when empty, so an empty sender goes out
// as "" rather than null.
EncodableList PigeonFirebaseOptions::EncodeToList() const {
  return EncodableList{
      EncodableValue(api_key_),
      EncodableValue(app_id_),
      EncodableValue(messaging_sender_id_),
      EncodableValue(project_id_),
      ToWire(auth_domain_),
      ToWire(database_url_),
      ToWire(storage_bucket_),
      ToWire(measurement_id_),
      ToWire(tracking_id_),
      ToWire(deep_link_url_scheme_),
      ToWire(android_client_id_),
      ToWire(ios_client_id_),
      ToWire(ios_bundle_id_),
      ToWire(app_group_id_),
  };
}

PigeonInitializeResponse::PigeonInitializeResponse(
    std::string name, PigeonFirebaseOptions options,
    flutter::EncodableMap extra_values)
    : name_(std::move(name)),
      options_(std::move(options)),
      extra_values_(std::move(extra_values)) {}

PigeonInitializeResponse PigeonInitializeResponse::DecodeFromList(
    const EncodableList& list) {
  PigeonInitializeResponse response;
  FieldReader fields(list, kFieldCount, FieldReader::Mode::kLenient);
  fields.Required(0, &response.name_);
  // The options are read as a list first. When position 1 is missing or not a list, options_ keeps
  // four empty strings and no optional set.
  std::optional<EncodableList> options;
  fields.Optional(1, &options);
  if (options)
    response.options_ = PigeonFirebaseOptions::DecodeFromList(*options);
  fields.Optional(2, &response.optional_flag_);
  // A missing or mistyped map leaves extra_values_ empty.
  fields.Required(3, &response.extra_values_);
  return response;
}

EncodableList PigeonInitializeResponse::EncodeToList() const {
  // The options are nested as a plain list with no record code byte, while a standalone options
  // reply carries code 128.
  return EncodableList{
      EncodableValue(name_),
      EncodableValue(options_.EncodeToList()),
      ToWire(optional_flag_),
      EncodableValue(extra_values_),
  };
}

}  // namespace firebase_core_windows
