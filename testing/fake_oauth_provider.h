#ifndef TESTING_FAKE_OAUTH_PROVIDER_H_
#define TESTING_FAKE_OAUTH_PROVIDER_H_

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "firebase/base/mutex.h"
#include "firebase/base/thread_annotations.h"
#include "testing/test_http_server.h"

namespace firebase {
namespace test {

// An OpenID Connect provider on the loopback interface, for browser
// sign-ins: a discovery document, an authorization endpoint that
// redirects the browser straight back (no login page) with a code and the
// state, and a token endpoint that checks the client, the redirect URI
// and the PKCE verifier before it issues an unsigned JWT ID token
// (iss, aud, sub, email, nonce, exp) and an access token. Faults are
// scripted per test.
//
// Like a provider that implements RFC 9207, its redirects name it as
// "iss" and its discovery document says so. The ID token carries
// auth_time.
//
// Thread-safety: every member may be called from any thread; the
// endpoints run on the server's threads.
class FakeOAuthProvider {
 public:
  enum class Fault {
    kNone,
    // The authorization endpoint answers error=access_denied.
    kDenyAccess,
    // The redirect carries another state than the request's.
    kWrongState,
    // The code was issued for another PKCE challenge.
    kWrongChallenge,
    // The ID token's nonce, audience, issuer or expiry is wrong.
    kWrongNonce,
    kWrongAudience,
    kWrongIssuer,
    kExpired,
    // The redirect goes to another path of the listener first, then to
    // nowhere (the flow never gets its callback).
    kOtherPath,
    // The redirect names no issuer, although the discovery document says
    // it does.
    kNoIssuerInRedirect,
    // The ID token's auth_time is an hour old, or missing.
    kStaleAuthTime,
    kNoAuthTime,
  };

  // `client_id` / `client_secret`: the one client the provider knows.
  FakeOAuthProvider(std::string client_id, std::string client_secret = "");
  ~FakeOAuthProvider();

  // "http://127.0.0.1:<port>", which is also the issuer.
  std::string issuer() const;
  const std::string& client_id() const { return client_id_; }

  // Who signs in next (sub and email of the ID token).
  void set_account(const std::string& sub, const std::string& email);
  void set_fault(Fault fault);
  // Runs `hook` with the request's redirect URI each time the
  // authorization endpoint is about to send the browser back (on a
  // server thread, while the browser waits for the answer).
  void set_authorize_hook(std::function<void(const std::string&)> hook);
  // Makes this provider a mix-up attacker: its authorization endpoint
  // sends the browser on to `honest`'s with the same query.
  void ForwardTo(const FakeOAuthProvider* honest);

  // What the endpoints saw: the authorization requests' query parameters
  // and the token endpoint's refusals (why each was refused).
  std::vector<std::map<std::string, std::string>> authorization_requests()
      const;
  std::vector<std::string> token_refusals() const;
  int tokens_issued() const;
  // Requests the token endpoint received, refused or not.
  int token_requests() const;

 private:
  struct Grant {
    std::string redirect_uri;
    std::string challenge;
    std::string nonce;
    std::string sub;
    std::string email;
  };

  HttpReply Authorize(const HttpRequestRecord& request);
  HttpReply Token(const HttpRequestRecord& request);
  HttpReply Refuse(const std::string& why) REQUIRES(mutex_);

  const std::string client_id_;
  const std::string client_secret_;
  mutable Mutex mutex_;
  Fault fault_ GUARDED_BY(mutex_) = Fault::kNone;
  std::string sub_ GUARDED_BY(mutex_) = "fake-user-1";
  std::string email_ GUARDED_BY(mutex_) = "fake-user-1@example.com";
  std::map<std::string, Grant> grants_ GUARDED_BY(mutex_);
  std::vector<std::map<std::string, std::string>> authorizations_
      GUARDED_BY(mutex_);
  std::vector<std::string> refusals_ GUARDED_BY(mutex_);
  int tokens_issued_ GUARDED_BY(mutex_) = 0;
  int token_requests_ GUARDED_BY(mutex_) = 0;
  std::function<void(const std::string&)> authorize_hook_ GUARDED_BY(mutex_);
  const FakeOAuthProvider* forward_to_ GUARDED_BY(mutex_) = nullptr;
  int next_code_ GUARDED_BY(mutex_) = 0;
  // Last: it stops (its threads end) before the state they use goes.
  TestHttpServer server_;
};

// Query or form text into its parameters (percent-decoded, "+" a blank).
std::map<std::string, std::string> ParseFormText(const std::string& text);

}  // namespace test
}  // namespace firebase

#endif  // TESTING_FAKE_OAUTH_PROVIDER_H_
