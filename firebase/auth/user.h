#ifndef FIREBASE_AUTH_USER_H_
#define FIREBASE_AUTH_USER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "firebase/auth/action_code.h"
#include "firebase/auth/credential.h"
#include "firebase/auth/user_data.h"
#include "firebase/futures/future.h"

namespace firebase {
namespace auth {

struct AuthData;
struct AuthResult;

// What every user view answers: six profile strings.
class UserInfoInterface {
 public:
  virtual ~UserInfoInterface();
  virtual std::string uid() const = 0;
  virtual std::string email() const = 0;
  virtual std::string display_name() const = 0;
  virtual std::string photo_url() const = 0;
  virtual std::string provider_id() const = 0;
  virtual std::string phone_number() const = 0;
};

// A provider record of the signed-in user, answering from its own copy.
// Thread-safety: immutable after construction.
class UserInfoInterfaceImpl : public UserInfoInterface {
 public:
  UserInfoInterfaceImpl() = default;
  explicit UserInfoInterfaceImpl(const UserInfoData& data) : data_(data) {}

  std::string uid() const override { return data_.uid; }
  std::string email() const override { return data_.email; }
  std::string display_name() const override { return data_.display_name; }
  std::string photo_url() const override { return data_.photo_url; }
  std::string provider_id() const override { return data_.provider_id; }
  std::string phone_number() const override { return data_.phone_number; }

  const UserInfoData& data() const { return data_; }

 private:
  UserInfoData data_;
};

// Milliseconds since the epoch, as the service sends them.
struct UserMetadata {
  uint64_t last_sign_in_timestamp = 0;
  uint64_t creation_timestamp = 0;
};

// The argument of a profile update: null leaves a value alone.
struct UserProfile {
  const char* display_name = nullptr;
  const char* photo_url = nullptr;
};

// The caller's view of the signed-in user. It holds no data of its own:
// it is bound to an Auth's data and reads the one record of whoever is
// signed in at the moment of each call, so every copy sees sign-ins,
// refreshes and sign-outs. An unbound User (default-constructed) reads as
// nobody.
//
// The account operations act on whoever is signed in when they are
// called. Each returns the future of its operation (also kept as the
// operation's last result); an unbound User, or nobody signed in, gives an
// invalid future. Argument errors fail the future at once; everything else
// completes on the Auth's worker, one operation at a time. Operations that
// need the user's ID token renew it first when it is about to expire.
//
// Thread-safety: every accessor takes the user-data lock for its read;
// two calls in a row may see a change in between. Operations may be
// started from any thread. A bound User must not outlive its Auth.
class User : public UserInfoInterface {
 public:
  User() = default;
  explicit User(AuthData* auth_data) : auth_data_(auth_data) {}
  ~User() override;

  User(const User&) = default;
  User& operator=(const User&) = default;

  // Bound and somebody signed in.
  bool is_valid() const;
  // False when unbound; true when bound and nobody is signed in.
  bool is_anonymous() const;
  bool is_email_verified() const;
  // {0, 0} unless somebody is signed in.
  UserMetadata metadata() const;
  // Copies of the provider records, in order; empty unless is_valid().
  std::vector<UserInfoInterfaceImpl> provider_data() const;

  // The ID token; renewed through the Secure Token service first when
  // `force_refresh` is set, there is none, or it expires within five
  // minutes. A token still fresh completes the future at once.
  Future<std::string> GetToken(bool force_refresh);
  // Reads the account again: profile, flags, times and provider records.
  Future<void> Reload();
  // Deletes the account and signs the user out.
  Future<void> Delete();
  Future<void> UpdateEmail(const char* email);
  Future<void> UpdatePassword(const char* password);
  // A null member leaves its value alone, an empty one deletes it.
  Future<void> UpdateUserProfile(const UserProfile& profile);
  // Removes a provider (one of provider_data()'s provider IDs).
  Future<AuthResult> Unlink(const char* provider);
  // With settings, the e-mail's link is made as they say.
  Future<void> SendEmailVerification(
      const ActionCodeSettings* settings = nullptr);
  // Sends a link to `new_email`; following it changes the account's
  // address.
  Future<void> SendEmailVerificationBeforeUpdatingEmail(
      const char* new_email, const ActionCodeSettings* settings = nullptr);
  // Adds the credential's provider (a password, an e-mail link, a phone
  // number or an identity provider) to the account.
  Future<AuthResult> LinkWithCredential(const Credential& credential);
  // Proves the user's identity again; the credential must belong to the
  // signed-in user (else kAuthErrorUserMismatch).
  Future<void> Reauthenticate(const Credential& credential);
  Future<AuthResult> ReauthenticateAndRetrieveData(
      const Credential& credential);
  // Through the system browser when an OAuth client is configured for
  // the provider (see ProviderFlows); otherwise not offered on desktop,
  // and they fail at once.
  Future<AuthResult> LinkWithProvider(FederatedAuthProvider* provider);
  Future<AuthResult> ReauthenticateWithProvider(
      FederatedAuthProvider* provider);
  // Puts the number of a phone credential (PhoneAuthProvider) on the
  // account in place of the one it has. Another kind of credential fails
  // with kAuthErrorInvalidCredential; an invalid one gives an invalid
  // future, as for LinkWithCredential.
  Future<User> UpdatePhoneNumberCredential(const Credential& credential);

  std::string uid() const override;
  std::string email() const override;
  std::string display_name() const override;
  std::string photo_url() const override;
  std::string provider_id() const override;
  std::string phone_number() const override;

  AuthData* auth_data() const { return auth_data_; }

 private:
  // A copy of one field of the signed-in user, or `fallback` when nobody
  // is signed in or the User is unbound.
  template <typename T>
  T Read(T UserData::*field, T fallback) const;

  AuthData* auth_data_ = nullptr;
};

}  // namespace auth
}  // namespace firebase

#endif  // FIREBASE_AUTH_USER_H_
