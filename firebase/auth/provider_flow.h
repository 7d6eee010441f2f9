#ifndef FIREBASE_AUTH_PROVIDER_FLOW_H_
#define FIREBASE_AUTH_PROVIDER_FLOW_H_

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "firebase/auth/auth_result.h"
#include "firebase/auth/credential.h"
#include "firebase/base/mutex.h"
#include "firebase/base/thread_annotations.h"
#include "firebase/futures/future.h"

namespace firebase {
namespace auth {

struct AuthData;

// What a browser sign-in ends in: the credential path it hands the
// provider's tokens to.
enum class ProviderFlowKind { kSignIn, kLink, kReauthenticate };

// Sign-in with a provider through the system browser, the way native apps
// do OAuth: a listener on the loopback interface at a free port sends the
// browser on to the provider from a one-time start address and takes the
// redirect back, the authorization code is exchanged with a PKCE verifier
// (S256), an OpenID Connect ID token is checked (issuer, audience,
// expiry, nonce), and the provider's token then goes through the engine's
// credential path (verifyAssertion) like any other credential.
//
// Each flow runs on a thread of its own: the caller never waits for the
// browser, and the Auth's worker stays free for other operations until
// the credential is handed to it. One flow runs per Auth; a new one ends
// the one before. A flow is tied to what it started in: its credential is
// used only while nobody has signed out or in meanwhile (and, for a link
// or re-authentication, the same user is signed in), checked at the
// hand-over and again where the credential job installs. A flow ends
// with kAuthErrorCancelled when it is ended (a new flow, sign-out,
// another sign-in, deletion of the Auth, the host closing), and with
// kAuthErrorSessionExpired when the browser does not come back within the
// time limit.
//
// Thread-safety: every member may be called from any thread.
class ProviderFlows {
 public:
  ProviderFlows() = default;
  // Ends every flow (see EndAll).
  ~ProviderFlows();
  ProviderFlows(const ProviderFlows&) = delete;
  ProviderFlows& operator=(const ProviderFlows&) = delete;

  // Starts a flow that completes the pending future `handle` of
  // `auth_data`'s future API. False, doing nothing, when no OAuth client
  // is configured for the provider (the operation then keeps its
  // refusal); otherwise true, the future being completed by the flow
  // (at once when the configuration or a check refuses it). Returns
  // without waiting.
  bool Start(AuthData* auth_data, ProviderFlowKind kind,
             const FederatedAuthProvider* provider, const FutureHandle& handle);

  // Ends the flow in progress, if it has not handed its credential over
  // yet, with kAuthErrorCancelled and `reason`. Returns at once.
  void Cancel(const char* reason);

  // Ends every flow, even one whose credential is being proved, and waits
  // for their threads. For the Auth's deletion and the host's close: no
  // flow starts afterwards (Start then cancels at once), so a completion
  // callback cannot leave a thread behind.
  void EndAll(const char* reason);

 private:
  struct Flow;
  struct Runner {
    std::thread thread;
    std::shared_ptr<Flow> flow;
  };

  static void Run(std::shared_ptr<Flow> flow);
  static void Stop(Flow* flow, const char* reason, bool hard);

  Mutex mutex_;
  std::shared_ptr<Flow> current_ GUARDED_BY(mutex_);
  std::vector<Runner> runners_ GUARDED_BY(mutex_);
  // Set by EndAll, with why.
  bool closed_ GUARDED_BY(mutex_) = false;
  std::string closed_reason_ GUARDED_BY(mutex_);
};

}  // namespace auth
}  // namespace firebase

#endif  // FIREBASE_AUTH_PROVIDER_FLOW_H_
