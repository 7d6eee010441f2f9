#ifndef FIREBASE_AUTH_AUTH_RESULT_H_
#define FIREBASE_AUTH_AUTH_RESULT_H_

#include <map>
#include <string>

#include "firebase/auth/credential.h"
#include "firebase/auth/user.h"
#include "firebase/util/variant.h"

namespace firebase {
namespace auth {

// What an identity provider told about the user at sign-in.
struct AdditionalUserInfo {
  std::string provider_id;
  // GitHub's "login" or Twitter's "screen_name"; empty otherwise.
  std::string user_name;
  // The provider's profile, parsed from the reply's rawUserInfo.
  std::map<Variant, Variant> profile;
  // Always invalid in this engine.
  Credential updated_credential;
  // The sign-in made the account. Only e-mail link and phone sign-ins
  // tell.
  bool is_new_user = false;
};

// The result of most sign-in futures.
struct AuthResult {
  AdditionalUserInfo additional_user_info;
  // After a sign-in through the browser, the provider's credential (its
  // ID and access tokens); invalid otherwise.
  Credential credential;
  // A view of the signed-in user.
  User user;
};

}  // namespace auth
}  // namespace firebase

#endif  // FIREBASE_AUTH_AUTH_RESULT_H_
