/*
 * Defines the provider ID strings and what each credential type does with its stored values. Every
 * factory below checks its C-string arguments, copies them into an immutable credential object
 * held by a shared_ptr, and wraps that object in a Credential value. Identity-provider credentials
 * later turn their tokens into a VerifyAssertionRequest through CreateVerifyAssertionRequest. They
 * choose an ID-token, access-token or token-and-secret form. Credential::provider hands the call
 * to the held object and handles a Credential that holds nothing.
 */
#include "firebase/auth/credential.h"

#include "firebase/auth/requests.h"
#include "firebase/base/log.h"

namespace firebase {
namespace auth {

// The tests compare provider() results and assertion bodies against these exact strings, so
// changing one changes the providerId written into every assertion for that provider.
const char kProviderIdFacebook[] = "facebook.com";
const char kProviderIdGitHub[] = "github.com";
const char kProviderIdGoogle[] = "google.com";
const char kProviderIdTwitter[] = "twitter.com";
const char kProviderIdPassword[] = "password";
const char kProviderIdPhone[] = "phone";

namespace {

// The null string where a builder takes "no nonce".
const char* NonceOrNull(const std::string& raw_nonce) {
  // Empty means absent here: OAuthCredential stores a missing nonce as "", and this turns it back
  // into the null that the request builders take for no nonce.
  return raw_nonce.empty() ? nullptr : raw_nonce.c_str();
}

// A null text stored as empty.
std::string OrEmpty(const char* text) { return text != nullptr ? text : ""; }

template <typename T, typename... Args>
Credential Make(Args&&... args) {
  // The object is built const and shared, so every copy of the returned Credential points at the
  // same instance, and none of them can change it after construction.
  return Credential(std::make_shared<const T>(std::forward<Args>(args)...));
}

}  // namespace

AuthCredential::~AuthCredential() = default;
FederatedAuthProvider::~FederatedAuthProvider() = default;

std::string EmailAuthCredential::provider() const {
  return kProviderIdPassword;
}

std::string EmailLinkAuthCredential::provider() const {
  return kProviderIdPassword;
}

std::string PhoneAuthCredential::provider() const { return kProviderIdPhone; }

std::string FacebookAuthCredential::provider() const {
  return kProviderIdFacebook;
}

std::unique_ptr<VerifyAssertionRequest>
FacebookAuthCredential::CreateVerifyAssertionRequest(
    App& app, const char* api_key) const {
  // Facebook and GitHub pass no nonce (nullptr); for the token "fb" the test expects the body
  // providerId=facebook.com&access_token=fb.
  return VerifyAssertionRequest::FromAccessToken(
      app, api_key, kProviderIdFacebook, access_token_.c_str(), nullptr);
}

std::string GitHubAuthCredential::provider() const { return kProviderIdGitHub; }

std::unique_ptr<VerifyAssertionRequest>
GitHubAuthCredential::CreateVerifyAssertionRequest(App& app,
                                                   const char* api_key) const {
  return VerifyAssertionRequest::FromAccessToken(
      app, api_key, kProviderIdGitHub, token_.c_str(), nullptr);
}

std::string GoogleAuthCredential::provider() const { return kProviderIdGoogle; }

std::unique_ptr<VerifyAssertionRequest>
GoogleAuthCredential::CreateVerifyAssertionRequest(App& app,
                                                   const char* api_key) const {
  // A non-empty ID token takes precedence and the access token is then ignored; this check decides
  // on its own, whatever the factory stored.
  if (!id_token_.empty()) {
    return VerifyAssertionRequest::FromIdToken(app, api_key, kProviderIdGoogle,
                                               id_token_.c_str(), nullptr);
  }
  return VerifyAssertionRequest::FromAccessToken(
      app, api_key, kProviderIdGoogle, access_token_.c_str(), nullptr);
}

std::string TwitterAuthCredential::provider() const {
  return kProviderIdTwitter;
}

std::unique_ptr<VerifyAssertionRequest>
TwitterAuthCredential::CreateVerifyAssertionRequest(App& app,
                                                    const char* api_key) const {
  // Twitter sends both parts; for token "t" and secret "s" the body is
  // providerId=twitter.com&access_token=t&oauth_token_secret=s.
  return VerifyAssertionRequest::FromAccessTokenAndSecret(
      app, api_key, kProviderIdTwitter, token_.c_str(), secret_.c_str());
}

std::string OAuthCredential::provider() const { return provider_id_; }

std::unique_ptr<VerifyAssertionRequest>
OAuthCredential::CreateVerifyAssertionRequest(App& app,
                                              const char* api_key) const {
  // Same precedence as Google, but the provider ID is the stored one and a non-empty raw nonce
  // goes with either form; ("apple.com", "it", "nonce") gives
  // providerId=apple.com&id_token=it&nonce=nonce.
  if (!id_token_.empty()) {
    return VerifyAssertionRequest::FromIdToken(
        app, api_key, provider_id_.c_str(), id_token_.c_str(),
        NonceOrNull(raw_nonce_));
  }
  return VerifyAssertionRequest::FromAccessToken(
      app, api_key, provider_id_.c_str(), access_token_.c_str(),
      NonceOrNull(raw_nonce_));
}

std::string Credential::provider() const {
  // A default-constructed Credential, or one from a failed factory check, has no impl; the two
  // LogError texts are checked word for word by the test.
  if (!is_valid()) {
    LogError("is_valid()");
    LogError("Credential doesn't have an valid impl");
    return "";
  }
  return impl_->provider();
}

Credential EmailAuthProvider::GetCredential(const char* email,
                                            const char* password) {
  // When either pointer is null, FIREBASE_ASSERT logs the expression text at assert level and an
  // invalid Credential is returned, so no std::string is ever built from null; the other checked
  // factories follow the same pattern.
  if (!FIREBASE_ASSERT(email && password)) return Credential();
  return Make<EmailAuthCredential>(email, password);
}

Credential EmailAuthProvider::GetCredentialWithLink(const char* email,
                                                    const char* email_link) {
  if (!FIREBASE_ASSERT(email && email_link)) return Credential();
  return Make<EmailLinkAuthCredential>(email, email_link);
}

Credential PhoneAuthProvider::GetCredential(const char* verification_id,
                                            const char* sms_code) {
  if (!FIREBASE_ASSERT(verification_id && sms_code)) return Credential();
  return Make<PhoneAuthCredential>(verification_id, sms_code);
}

Credential FacebookAuthProvider::GetCredential(const char* access_token) {
  if (!FIREBASE_ASSERT(access_token)) return Credential();
  return Make<FacebookAuthCredential>(access_token);
}

Credential GitHubAuthProvider::GetCredential(const char* token) {
  if (!FIREBASE_ASSERT(token)) return Credential();
  return Make<GitHubAuthCredential>(token);
}

Credential GoogleAuthProvider::GetCredential(const char* id_token,
                                             const char* access_token) {
  // Unchecked: this factory never gives an invalid credential. A null or empty ID token falls
  // through to the access token, and (nullptr, nullptr) gives an empty access token, sent as
  // "access_token=".
  if (id_token != nullptr && *id_token != '\0') {
    return Make<GoogleAuthCredential>(id_token, "");
  }
  return Make<GoogleAuthCredential>("", OrEmpty(access_token));
}

Credential TwitterAuthProvider::GetCredential(const char* token,
                                              const char* secret) {
  if (!FIREBASE_ASSERT(token && secret)) return Credential();
  return Make<TwitterAuthCredential>(token, secret);
}

Credential OAuthProvider::GetCredential(const char* provider_id,
                                        const char* id_token,
                                        const char* raw_nonce,
                                        const char* access_token) {
  // raw_nonce must be non-null but may be empty, which NonceOrNull later treats as no nonce; a
  // null access token becomes empty, so ("x.com", "", "", "at") yields an access-token assertion.
  if (!FIREBASE_ASSERT(provider_id && id_token && raw_nonce)) {
    return Credential();
  }
  return Make<OAuthCredential>(provider_id, id_token, raw_nonce,
                               OrEmpty(access_token));
}

Credential OAuthProvider::GetCredential(const char* provider_id,
                                        const char* id_token,
                                        const char* access_token) {
  if (!FIREBASE_ASSERT(provider_id && id_token && access_token)) {
    return Credential();
  }
  // This overload requires an access token and stores an empty nonce, so its assertions never
  // carry a nonce.
  return Make<OAuthCredential>(provider_id, id_token, "", access_token);
}

}  // namespace auth
}  // namespace firebase
