#ifndef FIREBASE_AUTH_CREDENTIAL_H_
#define FIREBASE_AUTH_CREDENTIAL_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace firebase {
class App;

namespace auth {

class VerifyAssertionRequest;

// The identifiers the service gives the identity providers; they travel
// as the providerId of assertions, in provider records of replies and as
// sign-in methods.
extern const char kProviderIdFacebook[];
extern const char kProviderIdGitHub[];
extern const char kProviderIdGoogle[];
extern const char kProviderIdTwitter[];
// E-mail and password credentials.
extern const char kProviderIdPassword[];
// Phone-number credentials.
extern const char kProviderIdPhone[];

// A proof of identity. Immutable after construction; shared between
// copies of the Credential that holds it.
class AuthCredential {
 public:
  virtual ~AuthCredential();
  virtual std::string provider() const = 0;
};

class EmailAuthCredential : public AuthCredential {
 public:
  EmailAuthCredential(std::string email, std::string password)
      : email_(std::move(email)), password_(std::move(password)) {}
  std::string provider() const override;
  const std::string& email() const { return email_; }
  const std::string& password() const { return password_; }

 private:
  std::string email_;
  std::string password_;
};

// An e-mail address with the sign-in link sent to it; proved with the
// link's code. Its provider is "password", as for a password.
class EmailLinkAuthCredential : public AuthCredential {
 public:
  EmailLinkAuthCredential(std::string email, std::string link)
      : email_(std::move(email)), link_(std::move(link)) {}
  std::string provider() const override;
  const std::string& email() const { return email_; }
  const std::string& link() const { return link_; }

 private:
  std::string email_;
  std::string link_;
};

// A phone verification's ID and the code it sent by SMS; proved with a
// phone sign-in.
class PhoneAuthCredential : public AuthCredential {
 public:
  PhoneAuthCredential(std::string verification_id, std::string sms_code)
      : verification_id_(std::move(verification_id)),
        sms_code_(std::move(sms_code)) {}
  std::string provider() const override;
  const std::string& verification_id() const { return verification_id_; }
  const std::string& sms_code() const { return sms_code_; }

 private:
  std::string verification_id_;
  std::string sms_code_;
};

// Credentials proved with an assertion of the identity provider.
class IdentityProviderCredential : public AuthCredential {
 public:
  virtual std::unique_ptr<VerifyAssertionRequest> CreateVerifyAssertionRequest(
      App& app, const char* api_key) const = 0;
};

class FacebookAuthCredential : public IdentityProviderCredential {
 public:
  explicit FacebookAuthCredential(std::string access_token)
      : access_token_(std::move(access_token)) {}
  std::string provider() const override;
  std::unique_ptr<VerifyAssertionRequest> CreateVerifyAssertionRequest(
      App& app, const char* api_key) const override;

 private:
  std::string access_token_;
};

class GitHubAuthCredential : public IdentityProviderCredential {
 public:
  explicit GitHubAuthCredential(std::string token) : token_(std::move(token)) {}
  std::string provider() const override;
  std::unique_ptr<VerifyAssertionRequest> CreateVerifyAssertionRequest(
      App& app, const char* api_key) const override;

 private:
  std::string token_;
};

class GoogleAuthCredential : public IdentityProviderCredential {
 public:
  GoogleAuthCredential(std::string id_token, std::string access_token)
      : id_token_(std::move(id_token)),
        access_token_(std::move(access_token)) {}
  std::string provider() const override;
  std::unique_ptr<VerifyAssertionRequest> CreateVerifyAssertionRequest(
      App& app, const char* api_key) const override;

 private:
  std::string id_token_;
  std::string access_token_;
};

class TwitterAuthCredential : public IdentityProviderCredential {
 public:
  TwitterAuthCredential(std::string token, std::string secret)
      : token_(std::move(token)), secret_(std::move(secret)) {}
  std::string provider() const override;
  std::unique_ptr<VerifyAssertionRequest> CreateVerifyAssertionRequest(
      App& app, const char* api_key) const override;

 private:
  std::string token_;
  std::string secret_;
};

// Any OAuth provider, named by its provider ID.
class OAuthCredential : public IdentityProviderCredential {
 public:
  OAuthCredential(std::string provider_id, std::string id_token,
                  std::string raw_nonce, std::string access_token)
      : provider_id_(std::move(provider_id)),
        id_token_(std::move(id_token)),
        raw_nonce_(std::move(raw_nonce)),
        access_token_(std::move(access_token)) {}
  std::string provider() const override;
  std::unique_ptr<VerifyAssertionRequest> CreateVerifyAssertionRequest(
      App& app, const char* api_key) const override;

  const std::string& id_token() const { return id_token_; }
  const std::string& access_token() const { return access_token_; }

 private:
  std::string provider_id_;
  std::string id_token_;
  std::string raw_nonce_;
  std::string access_token_;
};

// A value handed to the sign-in operations: a shared AuthCredential, or
// nothing (invalid). Thread-safety: a value; copies may be used on
// different threads.
class Credential {
 public:
  Credential() = default;
  explicit Credential(std::shared_ptr<const AuthCredential> impl)
      : impl_(std::move(impl)) {}

  bool is_valid() const { return impl_ != nullptr; }
  // The provider ID; for an invalid credential two error lines and "".
  std::string provider() const;

  const AuthCredential* impl() const { return impl_.get(); }
  int error_code() const { return error_code_; }
  const std::string& error_message() const { return error_message_; }

 private:
  std::shared_ptr<const AuthCredential> impl_;
  int error_code_ = 0;
  std::string error_message_;
};

// Factories. A null argument that the factory requires is reported with
// LogAssert and gives an invalid credential.
class EmailAuthProvider {
 public:
  static Credential GetCredential(const char* email, const char* password);
  // The address and the sign-in link that reached it (see
  // SignInCodeFromLink for the links taken).
  static Credential GetCredentialWithLink(const char* email,
                                          const char* email_link);
};

class PhoneAuthProvider {
 public:
  // The ID of a phone verification (VerifyPhoneNumber's) and the code it
  // sent.
  static Credential GetCredential(const char* verification_id,
                                  const char* sms_code);
};

class FacebookAuthProvider {
 public:
  static Credential GetCredential(const char* access_token);
};

class GitHubAuthProvider {
 public:
  static Credential GetCredential(const char* token);
};

class GoogleAuthProvider {
 public:
  // A non-empty ID token wins; otherwise the access token (null as empty).
  static Credential GetCredential(const char* id_token,
                                  const char* access_token);
};

class TwitterAuthProvider {
 public:
  static Credential GetCredential(const char* token, const char* secret);
};

class OAuthProvider {
 public:
  // A null access token is stored as empty.
  static Credential GetCredential(const char* provider_id, const char* id_token,
                                  const char* raw_nonce,
                                  const char* access_token);
  static Credential GetCredential(const char* provider_id, const char* id_token,
                                  const char* access_token);
};

// The provider flows (sign-in, link, re-authenticate with a provider's
// own interface) that desktop does not offer.
class FederatedAuthProvider {
 public:
  virtual ~FederatedAuthProvider();
};

// The data of a provider flow; the engine refuses the flows, so only the
// data is kept.
class FederatedOAuthProvider : public FederatedAuthProvider {
 public:
  struct ProviderData {
    std::string provider_id;
    std::vector<std::string> scopes;
    std::map<std::string, std::string> custom_parameters;
  };
  FederatedOAuthProvider() = default;
  explicit FederatedOAuthProvider(ProviderData data) : data_(std::move(data)) {}
  const ProviderData& data() const { return data_; }
  void set_data(ProviderData data) { data_ = std::move(data); }

 private:
  ProviderData data_;
};

}  // namespace auth
}  // namespace firebase

#endif  // FIREBASE_AUTH_CREDENTIAL_H_
