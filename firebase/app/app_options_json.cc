// Reading an AppOptions record from services configuration text: the
// FlatBuffers parser turns the JSON into a buffer of the embedded schema,
// which is verified before any field is read.
#include <flatbuffers/flatbuffers.h>
#include <flatbuffers/idl.h>

#include "firebase/app/app_options.h"
#include "firebase/app/google_services.fbs.inc.h"
#include "firebase/app/google_services_generated.h"
#include "firebase/base/log.h"

namespace firebase {

namespace {

constexpr flatbuffers::uoffset_t kMaxVerifierDepth = 64;
constexpr flatbuffers::uoffset_t kMaxVerifierTables = 1000000;

bool VerifyGoogleServices(const uint8_t* buffer, size_t size) {
  if (size <= sizeof(flatbuffers::uoffset_t)) return false;
  const flatbuffers::uoffset_t root =
      flatbuffers::ReadScalar<flatbuffers::uoffset_t>(buffer);
  if (root == 0 || root >= size) return false;
  flatbuffers::Verifier verifier(buffer, size, kMaxVerifierDepth,
                                 kMaxVerifierTables,
                                 /*check_alignment=*/true);
  return verifier.VerifyBuffer<fbs::GoogleServices>(nullptr);
}

// The first client that names its Android package: the file may list
// clients of several apps, and no package is asked for.
const fbs::Client* ChooseClient(const fbs::GoogleServices& services) {
  if (services.client() == nullptr) return nullptr;
  for (const fbs::Client* client : *services.client()) {
    const fbs::ClientInfo* info = client->client_info();
    if (info != nullptr && info->android_client_info() != nullptr &&
        info->android_client_info()->package_name() != nullptr) {
      return client;
    }
  }
  return nullptr;
}

// Reads the project's fields; false when the text has no project.
bool ReadProjectInfo(const fbs::GoogleServices& services, AppOptions* options) {
  const fbs::ProjectInfo* project = services.project_info();
  if (project == nullptr) {
    LogError("'project_info' not found in Firebase config.");
    return false;
  }
  if (project->firebase_url() != nullptr) {
    options->set_database_url(project->firebase_url()->str());
  }
  if (project->project_number() != nullptr) {
    options->set_messaging_sender_id(project->project_number()->str());
  }
  if (project->storage_bucket() != nullptr) {
    options->set_storage_bucket(project->storage_bucket()->str());
  }
  if (project->project_id() != nullptr) {
    options->set_project_id(project->project_id()->str());
  }
  return true;
}

// Reads the chosen client's fields; false when no client qualifies.
bool ReadClient(const fbs::GoogleServices& services, AppOptions* options) {
  const fbs::Client* client = ChooseClient(services);
  if (client == nullptr) {
    LogError(
        "'client' data (oauth client ID, API key etc.) not found in Firebase "
        "config.");
    return false;
  }
  const fbs::ClientInfo* info = client->client_info();
  options->set_package_name(info->android_client_info()->package_name()->str());
  if (client->api_key() != nullptr) {
    for (const fbs::ApiKey* key : *client->api_key()) {
      if (key->current_key() != nullptr) {
        options->set_api_key(key->current_key()->str());
        break;
      }
    }
  }
  if (info->mobilesdk_app_id() != nullptr) {
    options->set_app_id(info->mobilesdk_app_id()->str());
  }
  // Every step of the path to the tracking id is optional.
  const fbs::Services* services_info = client->services();
  const fbs::AnalyticsService* analytics =
      services_info != nullptr ? services_info->analytics_service() : nullptr;
  const fbs::AnalyticsProperty* property =
      analytics != nullptr ? analytics->analytics_property() : nullptr;
  if (property != nullptr && property->tracking_id() != nullptr) {
    options->set_tracking_id(property->tracking_id()->str());
  }
  return true;
}

void WarnAboutEmptyMembers(const AppOptions& options) {
  const struct {
    const std::string& value;
    const char* label;
  } members[] = {
      {options.database_url(), "Database URL"},
      {options.storage_bucket(), "Storage bucket"},
      {options.project_id(), "Project ID"},
      {options.api_key(), "API key"},
      {options.app_id(), "App ID"},
  };
  for (const auto& member : members) {
    if (member.value.empty()) {
      LogWarning("%s not set in the Firebase config.", member.label);
    }
  }
}

}  // namespace

bool AppOptions::LoadFromJsonConfig(const char* config, AppOptions* options) {
  flatbuffers::IDLOptions parser_options;
  parser_options.skip_unexpected_fields_in_json = true;
  flatbuffers::Parser parser(parser_options);
  if (!parser.Parse(kGoogleServicesSchema)) {
    LogError("parse_schema_ok");
    LogAssert("Failed to load Firebase resource schema: %s.",
              parser.error_.c_str());
    return false;
  }
  // ParseJson accepts one JSON object and nothing else: configuration text
  // cannot declare types or include files the way schema text can.
  if (!parser.ParseJson(config != nullptr ? config : "")) {
    LogError(
        "Failed to parse Firebase config: %s. Check the config string passed "
        "to App::CreateFromJsonConfig()",
        parser.error_.c_str());
    return false;
  }
  const uint8_t* buffer = parser.builder_.GetBufferPointer();
  const size_t size = parser.builder_.GetSize();
  if (!VerifyGoogleServices(buffer, size)) {
    LogError(
        "Failed to parse Firebase config: integrity check failed. Check the "
        "config string passed to App::CreateFromJsonConfig()");
    return false;
  }
  const fbs::GoogleServices& services =
      *flatbuffers::GetRoot<fbs::GoogleServices>(buffer);
  // Without a project the clients are not read; either way the log lists
  // every member still missing.
  const bool loaded =
      ReadProjectInfo(services, options) && ReadClient(services, options);
  WarnAboutEmptyMembers(*options);
  return loaded;
}

}  // namespace firebase
