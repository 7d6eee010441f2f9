/*
 * Maps the named auth endpoints to request methods and paths on a TestHttpServer and builds JSON
 * reply bodies. Tests can then script replies, errors and handlers per endpoint and read back the
 * paths that were requested. Each path starts with a host from auth::GetServiceHosts as its first
 * segment, so endpoints on different hosts still get different paths.
 */
#include "testing/fake_auth_service.h"

#include "firebase/auth/service_hosts.h"

namespace firebase {
namespace test {

namespace {

// JSON string literal of plain test text (no escaping needed in tests
// beyond quotes and backslashes).
std::string Quote(const std::string& text) {
  // Only quotes and backslashes are escaped: a"b becomes "a\"b".
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

FakeAuthService::FakeAuthService() : server_(8) {}

std::string FakeAuthService::Path(Endpoint endpoint) {
  // Hosts are read on each call, so paths follow whatever GetServiceHosts returns at that time.
  auth::ServiceHosts hosts = auth::GetServiceHosts();
  const std::string relying_party =
      "/" + hosts.relying_party + "/identitytoolkit/v3/relyingparty/";
  switch (endpoint) {
    case kVerifyPassword:
      return relying_party + "verifyPassword";
    case kGetAccountInfo:
      return relying_party + "getAccountInfo";
    case kSignupNewUser:
      return relying_party + "signupNewUser";
    case kVerifyCustomToken:
      return relying_party + "verifyCustomToken";
    case kVerifyAssertion:
      return relying_party + "verifyAssertion";
    case kCreateAuthUri:
      return relying_party + "createAuthUri";
    case kGetOobConfirmationCode:
      return relying_party + "getOobConfirmationCode";
    case kSetAccountInfo:
      return relying_party + "setAccountInfo";
    case kDeleteAccount:
      return relying_party + "deleteAccount";
    case kSignUp:
      return "/" + hosts.accounts + "/v1/accounts:signUp";
    case kSecureToken:
      return "/" + hosts.secure_token + "/v1/token";
    case kResetPassword:
      return relying_party + "resetPassword";
    case kEmailLinkSignin:
      return relying_party + "emailLinkSignin";
    case kRevokeToken:
      return "/" + hosts.accounts + "/v2/accounts:revokeToken";
    case kRecaptchaParams:
      return "/" + hosts.accounts + "/v1/recaptchaParams";
    case kSendVerificationCode:
      return "/" + hosts.accounts + "/v1/accounts:sendVerificationCode";
    case kSignInWithPhoneNumber:
      return "/" + hosts.accounts + "/v1/accounts:signInWithPhoneNumber";
  }
  // Reached only for a value outside Endpoint.
  return "";
}

const char* FakeAuthService::Method(Endpoint endpoint) {
  // Only recaptchaParams is fetched with GET; every other endpoint is a POST.
  return endpoint == kRecaptchaParams ? "GET" : "POST";
}

void FakeAuthService::SetReply(Endpoint endpoint, HttpReply reply) {
  // Replies are keyed by the endpoint's method and path.
  server_.SetReply(Method(endpoint), Path(endpoint), std::move(reply));
}

void FakeAuthService::SetHandler(Endpoint endpoint,
                                 TestHttpServer::Handler handler) {
  server_.SetHandler(Method(endpoint), Path(endpoint), std::move(handler));
}

void FakeAuthService::SetError(Endpoint endpoint, int status,
                               const std::string& message,
                               const std::string& reason) {
  HttpReply reply;
  reply.status = status;
  // The status goes both into the HTTP status and into the error body's code.
  reply.body = ErrorBody(status, message, reason);
  SetReply(endpoint, std::move(reply));
}

void FakeAuthService::ScriptSignIn(Endpoint endpoint, const std::string& uid,
                                   const std::string& id_token,
                                   const std::string& email) {
  HttpReply sign_in;
  // `endpoint` gets the sign-in reply, and getAccountInfo gets an account with the same uid and
  // email, marked as having a password exactly when an email is given.
  sign_in.body = SignInBody(uid, id_token, email);
  SetReply(endpoint, std::move(sign_in));
  HttpReply account;
  account.body = AccountInfoBody(uid, email, !email.empty());
  SetReply(kGetAccountInfo, std::move(account));
}

std::vector<std::string> FakeAuthService::paths() const {
  std::vector<std::string> paths;
  // Returns only the paths, in the order requests() holds them; methods and bodies are dropped.
  for (const HttpRequestRecord& request : server_.requests()) {
    paths.push_back(request.path);
  }
  return paths;
}

std::string FakeAuthService::SignInBody(const std::string& uid,
                                        const std::string& id_token,
                                        const std::string& email) {
  std::string body = "{\"kind\":\"identitytoolkit#VerifyPasswordResponse\"";
  body += ",\"localId\":" + Quote(uid);
  // An empty email leaves the field out rather than sending an empty string.
  if (!email.empty()) body += ",\"email\":" + Quote(email);
  body += ",\"idToken\":" + Quote(id_token);
  // The refresh token is derived from the ID token: "t1" gives "refresh-t1".
  body += ",\"refreshToken\":" + Quote("refresh-" + id_token);
  body += ",\"expiresIn\":\"3600\",\"registered\":true}";
  return body;
}

std::string FakeAuthService::AccountInfoBody(const std::string& uid,
                                             const std::string& email,
                                             bool has_password) {
  std::string user = "{\"localId\":" + Quote(uid);
  if (!email.empty()) {
    user += ",\"email\":" + Quote(email) + ",\"emailVerified\":false";
  }
  // The password hash field appears only with has_password, and its value is fixed.
  if (has_password) user += ",\"passwordHash\":\"UkVEQUNURUQ=\"";
  user += ",\"lastLoginAt\":\"1700000001000\",\"createdAt\":\"1700000000000\"";
  // A password provider entry needs both an email and a password; with the email alone, the user
  // lists no providers.
  if (!email.empty() && has_password) {
    user +=
        ",\"providerUserInfo\":[{\"providerId\":\"password\",\"federatedId\":" +
        Quote(email) + ",\"email\":" + Quote(email) + "}]";
  }
  user += "}";
  return "{\"kind\":\"identitytoolkit#GetAccountInfoResponse\",\"users\":[" +
         user + "]}";
}

std::string FakeAuthService::ErrorBody(int code, const std::string& message,
                                       const std::string& reason) {
  // With code 400, message "EMAIL_EXISTS" and no reason, this builds
  // {"error":{"code":400,"message":"EMAIL_EXISTS","errors":[{"message":"EMAIL_EXISTS","domain":"global"}]}}.
  std::string body = "{\"error\":{\"code\":" + std::to_string(code) +
                     ",\"message\":" + Quote(message);
  body +=
      ",\"errors\":[{\"message\":" + Quote(message) + ",\"domain\":\"global\"";
  // An empty reason omits the reason field from the single errors entry.
  if (!reason.empty()) body += ",\"reason\":" + Quote(reason);
  body += "}]}}";
  return body;
}

}  // namespace test
}  // namespace firebase
