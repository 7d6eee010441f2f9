/*
 * Builds the Auth service's requests. The constructor records the environment's emulator address
 * and, when asked, attaches heartbeat headers. Setters store fields in the request's data, and
 * UpdatePostFields renders that data as the JSON body, falling back to the flatbuffers text
 * generator. ServiceUrl and RelyingPartyUrl form the endpoint, using plain HTTP through an
 * emulator when one applies.
 */
#include "firebase/auth/auth_request.h"

#include <flatbuffers/idl.h>

#include "firebase/app/app.h"
#include "firebase/auth/auth_data.h"
#include "firebase/auth/emulator_address.h"
#include "firebase/auth/request.fbs.inc.h"
#include "firebase/auth/request_body.h"
#include "firebase/auth/service_hosts.h"
#include "firebase/base/log.h"
#include "firebase/browser/url_encoding.h"
#include "firebase/heartbeat/heartbeat_controller.h"

namespace firebase {
namespace auth {

using browser::PercentEncode;

AuthRequest::AuthRequest(App& app, bool deliver_heartbeat)
    : RequestJson(kRequestSchema), app_(app) {
  // Read once here, so every URL this request builds uses this value.
  env_emulator_address_ = EnvironmentEmulatorAddress();
  if (!deliver_heartbeat) return;
  std::shared_ptr<heartbeat::HeartbeatController> controller =
      app.GetHeartbeatController();
  if (!controller) return;
  std::string payload = controller->TakeHeartbeatPayload();
  // Both headers depend on a payload being taken: an empty payload adds neither.
  if (payload.empty()) return;
  add_header("x-firebase-client", payload.c_str());
  add_header("X-Firebase-GMPID", app.options().app_id().c_str());
}

void AuthRequest::UpdatePostFields() {
  std::string json;
  body_valid_ = WriteRequestBody(*application_data(), &json);
  if (!body_valid_) {
    // Text beyond 7 bits: the generator's to render, or to refuse.
    json.clear();
    // The data is packed into a flatbuffer so that GenerateText can render it through the schema's
    // parser.
    flatbuffers::FlatBufferBuilder builder(kInitialBufferSize);
    builder.Finish(fbs::Request::Pack(builder, application_data()));
    body_valid_ =
        flatbuffers::GenerateText(parser(), builder.GetBufferPointer(), &json);
  }
  if (!body_valid_) {
    // Not an assertion: the text comes from the caller and the operation
    // fails on its own.
    LogError("Request body could not be generated (a text is not UTF-8)");
    // The body is left empty and body_valid_ stays false, so SendRequest sends nothing.
    json.clear();
  }
  set_post_fields(json.data(), json.size());
}

void AuthRequest::SetIdToken(const char* id_token) {
  // A null token clears the field, and the body is rebuilt at once.
  application_data()->idToken = id_token != nullptr ? id_token : "";
  UpdatePostFields();
}

std::string AuthRequest::ServiceUrl(const std::string& host, const char* path,
                                    const char* api_key) const {
  // An absent key yields an empty URL, which SetUrl then ignores.
  if (!FIREBASE_ASSERT(api_key)) return "";
  std::string emulator = EmulatorAddressForRequest(app_, env_emulator_address_);
  std::string url =
      emulator.empty() ? "https://" + host : "http://" + emulator + "/" + host;
  url += path;
  url += "?key=";
  url += PercentEncode(api_key);
  return url;
}

std::string AuthRequest::RelyingPartyUrl(const char* operation,
                                         const char* api_key) const {
  std::string path =
      std::string("/identitytoolkit/v3/relyingparty/") + operation;
  return ServiceUrl(GetServiceHost(&ServiceHosts::relying_party), path.c_str(),
                    api_key);
}

void AuthRequest::SetString(std::string* member, const char* value,
                            const char* missing_message) {
  if (value == nullptr) {
    // A null value only logs and leaves the member unchanged.
    LogError("%s", missing_message);
    return;
  }
  *member = value;
}

void AuthRequest::SetUrl(const std::string& url) {
  // An empty URL keeps whatever URL was set before.
  if (!url.empty()) set_url(url.c_str());
}

}  // namespace auth
}  // namespace firebase
