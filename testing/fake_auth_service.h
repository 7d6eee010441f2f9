#ifndef TESTING_FAKE_AUTH_SERVICE_H_
#define TESTING_FAKE_AUTH_SERVICE_H_

#include <string>
#include <vector>

#include "testing/test_http_server.h"

namespace firebase {
namespace test {

// A scriptable stand-in for the Identity Toolkit (v3 relying-party, v1 and
// v2 accounts) and Secure Token services on the local test HTTP server. Its
// endpoints sit at the paths an emulator serves ("/" + production host +
// production path), so an Auth that was told UseEmulator("127.0.0.1",
// port()) sends everything here. Unscripted endpoints answer 404.
//
// Every request is recorded, so tests can check URLs, bodies, headers and
// their order. Thread-safety: as TestHttpServer.
class FakeAuthService {
 public:
  // The operations, named as in their URLs.
  enum Endpoint {
    kVerifyPassword,
    kGetAccountInfo,
    kSignupNewUser,
    kVerifyCustomToken,
    kVerifyAssertion,
    kCreateAuthUri,
    kGetOobConfirmationCode,
    kSetAccountInfo,
    kDeleteAccount,
    kSignUp,       // v1 accounts:signUp
    kSecureToken,  // Secure Token v1/token
    kResetPassword,
    kEmailLinkSignin,
    kRevokeToken,  // v2 accounts:revokeToken
    // Phone verification (v1): the reCAPTCHA site key (a GET), the code
    // sent, the sign-in with it.
    kRecaptchaParams,
    kSendVerificationCode,
    kSignInWithPhoneNumber,
  };

  FakeAuthService();

  int port() const { return server_.port(); }
  // The path of an endpoint on this server (without the query), and its
  // method.
  static std::string Path(Endpoint endpoint);
  static const char* Method(Endpoint endpoint);

  void SetReply(Endpoint endpoint, HttpReply reply);
  void SetHandler(Endpoint endpoint, TestHttpServer::Handler handler);
  // A reply with `status` and an error object holding `message` and, when
  // not empty, one `reason`.
  void SetError(Endpoint endpoint, int status, const std::string& message,
                const std::string& reason = "");

  // Scripts a working sign-in: `endpoint` answers with `id_token` for
  // `uid` (and `email`), and getAccountInfo describes that account.
  void ScriptSignIn(Endpoint endpoint, const std::string& uid,
                    const std::string& id_token, const std::string& email = "");

  std::vector<HttpRequestRecord> requests() const { return server_.requests(); }
  // The paths of the requests so far, in order.
  std::vector<std::string> paths() const;
  void ClearRequests() { server_.ClearRequests(); }
  TestHttpServer& server() { return server_; }

  // Reply bodies as the services send them.
  static std::string SignInBody(const std::string& uid,
                                const std::string& id_token,
                                const std::string& email = "");
  static std::string AccountInfoBody(const std::string& uid,
                                     const std::string& email = "",
                                     bool has_password = false);
  static std::string ErrorBody(int code, const std::string& message,
                               const std::string& reason = "");

 private:
  TestHttpServer server_;
};

}  // namespace test
}  // namespace firebase

#endif  // TESTING_FAKE_AUTH_SERVICE_H_
