#ifndef FIREBASE_AUTH_AUTH_REQUEST_H_
#define FIREBASE_AUTH_AUTH_REQUEST_H_

#include <string>

#include "firebase/auth/request_generated.h"
#include "firebase/rest/request_json.h"

namespace firebase {
class App;

namespace auth {

// The base of every request to the Identity Toolkit and Secure Token
// services: a JSON POST whose body is generated from the request record
// (application_data) through the embedded request schema. It knows the
// emulator address that applies to its app and adds the heartbeat headers.
//
// Thread-safety: none; a request is used by one thread at a time (built
// on the caller's thread, then handed over to the worker).
class AuthRequest : public rest::RequestJson<fbs::Request, fbs::RequestT> {
 public:
  // `deliver_heartbeat`: attach the app's heartbeat payload, when there is
  // one, with the app ID.
  AuthRequest(App& app, bool deliver_heartbeat);

  // Renders the record as the body. A record that cannot be rendered (a
  // string that is not UTF-8, say) is logged and leaves the request
  // unsendable: see body_valid().
  void UpdatePostFields() override;

  // Puts the signed-in user's ID token into the record and renders again.
  void SetIdToken(const char* id_token);

  // False when the last rendering of the record failed; such a request
  // must not be sent.
  bool body_valid() const { return body_valid_; }

  // The address that "USE_AUTH_EMULATOR" selected when this request was
  // made; empty when the environment selects none.
  const std::string& env_emulator_address() const {
    return env_emulator_address_;
  }

  App& app() const { return app_; }

 protected:
  // The URL of `path` on `host`: "https://" + host + path without an
  // emulator, "http://" + emulator + "/" + host + path with one; then
  // "?key=" and the API key, percent-encoded. An emulator set with
  // UseEmulator wins over the environment's. An empty string (after
  // LogAssert "api_key") when api_key is null.
  std::string ServiceUrl(const std::string& host, const char* path,
                         const char* api_key) const;
  // ServiceUrl of "/identitytoolkit/v3/relyingparty/" + operation on the
  // relying-party host.
  std::string RelyingPartyUrl(const char* operation, const char* api_key) const;
  // The record's member for a string argument that may be null; null
  // leaves the member empty and logs `missing_message` at error level.
  static void SetString(std::string* member, const char* value,
                        const char* missing_message);
  // Sets the URL when it is not empty.
  void SetUrl(const std::string& url);

 private:
  App& app_;
  std::string env_emulator_address_;
  bool body_valid_ = true;
};

}  // namespace auth
}  // namespace firebase

#endif  // FIREBASE_AUTH_AUTH_REQUEST_H_
