#ifndef FIREBASE_AUTH_USER_DATA_H_
#define FIREBASE_AUTH_USER_DATA_H_

#include <cstdint>
#include <string>

namespace firebase {
namespace auth {

// Everything the engine keeps about the signed-in user. One per AuthData,
// read and replaced under the user-data lock (the AuthData's future API
// mutex). A plain value: thread-safety is the holder's.
struct UserData {
  std::string uid;
  std::string email;
  std::string display_name;
  std::string photo_url;
  // Always "Firebase" after a sign-in.
  std::string provider_id;
  std::string phone_number;
  bool is_anonymous = false;
  bool is_email_verified = false;
  std::string id_token;
  std::string refresh_token;
  // Always the ID token it was set with.
  std::string access_token;
  // Seconds since the epoch.
  int64_t access_token_expiration_date = 0;
  bool has_email_password_credential = false;
  // As the service sends them (milliseconds since the epoch).
  int64_t last_sign_in_timestamp = 0;
  int64_t creation_timestamp = 0;
};

// One provider record of a user: six strings.
struct UserInfoData {
  std::string uid;
  std::string email;
  std::string display_name;
  std::string photo_url;
  std::string provider_id;
  std::string phone_number;
};

}  // namespace auth
}  // namespace firebase

#endif  // FIREBASE_AUTH_USER_DATA_H_
