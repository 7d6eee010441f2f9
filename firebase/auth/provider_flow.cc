/*
 * Runs an OAuth 2 or OpenID Connect authorization-code sign-in, link or re-authentication through
 * the system browser, each flow on its own thread. Run drives RunSteps, which proceeds in order:
 * optional discovery of endpoints; opening a loopback listener; building the PKCE authorization
 * address; serving it through a one-time start address; and waiting for the redirect. The redirect
 * is then checked (issuer, error, code), the code is exchanged for tokens, and ID token claims are
 * checked. Finally Prove hands the credential to the credential operation and waits for its
 * future. ProviderFlows keeps one current flow and the threads of all flows. Starting a flow
 * soft-stops the current one, and EndAll hard-stops and joins every one. Before the hand-over a
 * stop ends the flow; after it, only a hard stop does.
 */
#include "firebase/auth/provider_flow.h"

#include <atomic>
#include <cinttypes>
#include <ctime>
#include <string>
#include <utility>

#include "firebase/auth/auth_data.h"
#include "firebase/auth/auth_operations.h"
#include "firebase/auth/id_token_claims.h"
#include "firebase/auth/provider_settings.h"
#include "firebase/base/log.h"
#include "firebase/base/semaphore.h"
#include "firebase/base/tick_count.h"
#include "firebase/browser/endpoint_url.h"
#include "firebase/browser/oauth_crypto.h"
#include "firebase/browser/pages.h"
#include "firebase/browser/redirect_listener.h"
#include "firebase/browser/system_browser.h"
#include "firebase/browser/url_encoding.h"
#include "firebase/rest/request.h"
#include "firebase/rest/response.h"
#include "firebase/rest/socket_poll.h"
#include "firebase/rest/transport_curl.h"
#include "firebase/util/variant.h"
#include "firebase/util/variant_json.h"

namespace firebase {
namespace auth {

using browser::FormEncode;
using browser::IsAllowedEndpoint;
using browser::IsSameOrigin;
using browser::MessagePage;
using browser::NewRandomToken;
using browser::OpenInBrowser;
using browser::PercentEncode;
using browser::PkceChallengeS256;
using browser::RedirectCallback;
using browser::RedirectListener;

namespace {

// The provider's endpoints answer within this, or the flow gives up.
constexpr int64_t kProviderRequestTimeoutMs = 30000;
// After the callback the browser asks for /done; the listener waits this
// long for it.
constexpr uint64_t kDoneLingerMs = 3000;
// Outside text shown on the browser's page is cut to this length.
constexpr size_t kMaxShownText = 300;

// The end of a flow as the operation reports it.
struct FlowEnd {
  // Defaults to no error, so a default FlowEnd means success; Prove returns one when the proof
  // succeeds.
  AuthError error = kAuthErrorNone;
  std::string message;
};

FlowEnd Failure(AuthError error, std::string message) {
  return FlowEnd{error, std::move(message)};
}

// Outside text made fit for a message: printable ASCII only, bounded.
std::string Shown(const std::string& text) {
  // Cuts at kMaxShownText characters and turns every byte outside printable ASCII into '?'. For
  // example, "bad\nid" becomes "bad?id".
  std::string out;
  for (char c : text) {
    if (out.size() >= kMaxShownText) break;
    out.push_back(c >= 0x20 && c < 0x7f ? c : '?');
  }
  return out;
}

// The caller has already added '?' or '&' after the endpoint, so only parameters after the first
// get '&'. Name and value are both percent-encoded.
void AppendParameter(std::string* url, bool* first, const std::string& name,
                     const std::string& value) {
  *url += *first ? "" : "&";
  *first = false;
  *url += PercentEncode(name) + "=" + PercentEncode(value);
}

}  // namespace

// One flow's state, shared between its thread in Run and the ProviderFlows members that stop it.
struct ProviderFlows::Flow {
  AuthData* auth_data = nullptr;
  ProviderFlowKind kind = ProviderFlowKind::kSignIn;
  ProviderFlowSettings settings;
  // The sign-in generation (and the user, for links and
  // re-authentication) the flow started in.
  SignInState start_state;
  // The caller's future, completed by Run with the flow's end.
  FutureHandle handle;
  // The tick count by which the browser must come back, set in Start from the settings' timeout.
  // Time spent on discovery therefore counts against it.
  uint64_t deadline_ms = 0;
  // The flow's own exchanges with the provider, ended by a stop; one
  // transport, so that discovery and the token exchange share a
  // connection.
  const std::shared_ptr<rest::TransferGroup> transfers =
      std::make_shared<rest::TransferGroup>();
  rest::TransportCurl transport{transfers};
  // Posted by stops and by the credential operation's completion, which
  // may come after the flow has given up waiting: shared with it.
  const std::shared_ptr<Semaphore> wake = std::make_shared<Semaphore>();
  // Set last by Run, so that Start joins only threads that have returned or are about to.
  std::atomic<bool> done{false};

  Mutex mutex;
  // Read by Fetch after each exchange, by the listener's wait, and before the browser opens.
  bool stopped GUARDED_BY(mutex) = false;
  // Stopped even after the hand-over (deletion, host close).
  bool hard_stopped GUARDED_BY(mutex) = false;
  // Set by Prove, under `mutex`, only when the flow was not stopped first. From then on Stop
  // ignores soft stops.
  bool handed_over GUARDED_BY(mutex) = false;
  // Only the first stop's reason is kept.
  std::string stop_reason GUARDED_BY(mutex);
  // The flow thread's poller while it runs, for waking its waits.
  rest::internal::ThreadPoller* poller GUARDED_BY(mutex) = nullptr;

  bool IsStopped() {
    MutexLock lock(mutex);
    return stopped;
  }
  bool IsHardStopped() {
    MutexLock lock(mutex);
    return hard_stopped;
  }
  FlowEnd Cancelled() {
    MutexLock lock(mutex);
    return Failure(kAuthErrorCancelled, "The sign-in with " +
                                            settings.provider_id +
                                            " was cancelled: " + stop_reason);
  }
  // Used when the sign-in state the flow started in no longer holds, or the credential operation
  // reports cancellation.
  FlowEnd StateMoved() {
    return Failure(kAuthErrorCancelled,
                   "The sign-in with " + settings.provider_id +
                       " was cancelled: the user signed out, or another "
                       "sign-in happened, while it was under way.");
  }

  // The steps, in order; each returns the flow's end when it ends it.
  bool Discover(FlowEnd* end);
  bool Exchange(const std::string& code, const std::string& redirect_uri,
                const std::string& verifier, std::string* id_token,
                std::string* access_token, FlowEnd* end);
  FlowEnd Prove(const Credential& credential, AuthResult* result);
  // Sends `request` (asking for JSON, within the providers' time limit).
  // False, with `end` saying so, when the flow was ended meanwhile.
  bool Fetch(rest::Request* request, rest::Response* response, FlowEnd* end);
  // The same, reading the answer's body as JSON into `reply`.
  bool FetchJson(rest::Request* request, rest::Response* response,
                 Variant* reply, FlowEnd* end);
  // Whether the callback's "iss" names this flow's issuer.
  bool IsOwnIssuer(const std::string& iss) const;
  FlowEnd RunSteps(AuthResult* result, RedirectListener* listener);
};

// A stop cancels `transfers`, so Perform returns early. A stop that lands after Perform finished
// also turns the exchange into a cancellation, whatever the response was.
bool ProviderFlows::Flow::Fetch(rest::Request* request,
                                rest::Response* response, FlowEnd* end) {
  // GitHub answers form text unless asked for JSON.
  request->add_header("Accept", "application/json");
  request->set_timeout_ms(kProviderRequestTimeoutMs);
  transport.Perform(request, response);
  if (IsStopped()) {
    *end = Cancelled();
    return false;
  }
  return true;
}

bool ProviderFlows::Flow::FetchJson(rest::Request* request,
                                    rest::Response* response, Variant* reply,
                                    FlowEnd* end) {
  if (!Fetch(request, response, end)) return false;
  *reply = JsonToVariant(std::string(response->body()).c_str());
  return true;
}

bool ProviderFlows::Flow::Discover(FlowEnd* end) {
  std::string issuer = settings.discovery_issuer;
  std::string base = issuer;
  while (!base.empty() && base.back() == '/') base.pop_back();
  rest::Request request;
  request.set_url((base + "/.well-known/openid-configuration").c_str());
  rest::Response response;
  if (!Fetch(&request, &response, end)) return false;
  DiscoveryDocument document;
  // A status other than 200 counts as unreadable without the body being parsed.
  DiscoveryRead read =
      response.status() == 200
          ? ReadDiscoveryDocument(response.body(), issuer, &document)
          : DiscoveryRead::kUnreadable;
  switch (read) {
    case DiscoveryRead::kRead:
      break;
    case DiscoveryRead::kUnreadable:
      *end = Failure(kAuthErrorNetworkRequestFailed,
                     "The discovery document of " + Shown(issuer) +
                         " could not be read (status " +
                         std::to_string(response.status()) + ").");
      return false;
    case DiscoveryRead::kOtherIssuer:
      *end = Failure(kAuthErrorInvalidCredential, "The discovery document of " +
                                                      Shown(issuer) +
                                                      " names another issuer.");
      return false;
    case DiscoveryRead::kNoEndpoints:
      *end = Failure(kAuthErrorInvalidCredential,
                     "The discovery document of " + Shown(issuer) +
                         " gives no usable https endpoints.");
      return false;
  }
  // Endpoints set in the settings win; the document fills only the empty ones.
  if (settings.authorization_endpoint.empty()) {
    settings.authorization_endpoint = document.authorization_endpoint;
  }
  if (settings.token_endpoint.empty()) {
    settings.token_endpoint = document.token_endpoint;
  }
  // Overwritten by the document, so RunSteps demands "iss" in the redirect exactly when the
  // provider says it sends one.
  settings.callback_issuer_required = document.issuer_in_callback;
  return true;
}

bool ProviderFlows::Flow::Exchange(const std::string& code,
                                   const std::string& redirect_uri,
                                   const std::string& verifier,
                                   std::string* id_token,
                                   std::string* access_token, FlowEnd* end) {
  // The PKCE verifier proves this flow made the challenge sent in the authorization address.
  std::string body = "grant_type=authorization_code&code=" + FormEncode(code) +
                     "&redirect_uri=" + FormEncode(redirect_uri) +
                     "&client_id=" + FormEncode(settings.client_id) +
                     "&code_verifier=" + FormEncode(verifier);
  // A client secret is sent only when one is configured.
  if (!settings.client_secret.empty()) {
    body += "&client_secret=" + FormEncode(settings.client_secret);
  }
  rest::Request request;
  request.set_url(settings.token_endpoint.c_str());
  request.set_method("POST");
  request.add_header("Content-Type", "application/x-www-form-urlencoded");
  request.set_post_fields(body.data(), body.size());
  rest::Response response;
  Variant reply;
  if (!FetchJson(&request, &response, &reply, end)) return false;
  int status = response.status();
  // These statuses count as the endpoint not being reached, before any error in the body is looked
  // at.
  if (status == 0 || status == 204 || status == 408) {
    *end = Failure(kAuthErrorNetworkRequestFailed,
                   "The token endpoint of " + settings.provider_id +
                       " could not be reached.");
    return false;
  }
  // An "error" member wins over the status, with the description added when present, each cut by
  // Shown.
  std::string error = JsonStringMember(reply, "error");
  if (!error.empty()) {
    std::string description = JsonStringMember(reply, "error_description");
    *end = Failure(
        kAuthErrorInvalidCredential,
        "The token endpoint of " + settings.provider_id +
            " refused the sign-in: " + Shown(error) +
            (description.empty() ? "" : " (" + Shown(description) + ")"));
    return false;
  }
  *id_token = JsonStringMember(reply, "id_token");
  *access_token = JsonStringMember(reply, "access_token");
  // Tokens read above are dropped here by failing: a non-200 status, or a body that is not an
  // object, without an "error" member ends the flow.
  if (status != 200 || !reply.is_map()) {
    *end = Failure(kAuthErrorInvalidCredential,
                   "The token endpoint of " + settings.provider_id +
                       " answered with status " + std::to_string(status) +
                       " and no tokens.");
    return false;
  }
  // OpenID Connect providers must send an ID token; plain OAuth 2 providers must send an access
  // token.
  if (settings.openid_connect ? id_token->empty() : access_token->empty()) {
    *end =
        Failure(kAuthErrorInvalidCredential,
                std::string("The token endpoint of ") + settings.provider_id +
                    " sent no " +
                    (settings.openid_connect ? "ID token." : "access token."));
    return false;
  }
  return true;
}

FlowEnd ProviderFlows::Flow::Prove(const Credential& credential,
                                   AuthResult* result) {
  ReferenceCountedFutureImpl& futures = auth_data->future_impl;
  // A future of its own, outside the operations' last results: the
  // operation's future completes only with the credential attached.
  FutureHandle inner = futures.AllocFuture<AuthResult>(-1);
  {
    // Checking `stopped` and setting `handed_over` under one lock means a stop either comes first
    // and cancels, or comes after and is ignored unless hard.
    MutexLock lock(mutex);
    if (stopped) {
      futures.Complete(inner, kAuthErrorCancelled, "");
      return Cancelled();
    }
    handed_over = true;
  }
  // Checked here and again by the credential job, where it installs.
  {
    bool holds;
    {
      // Read under the futures' mutex, so the check does not interleave with an operation that
      // changes the sign-in state.
      MutexLock lock(auth_data->future_impl.mutex());
      holds = SignInStateHolds(auth_data, start_state);
    }
    if (!holds) {
      futures.Complete(inner, kAuthErrorCancelled, "");
      return StateMoved();
    }
  }
  // Each kind's operation gets `start_state`, so it can refuse to install the result if the state
  // moved.
  switch (kind) {
    case ProviderFlowKind::kSignIn:
      StartCredentialSignIn(auth_data, inner, credential, start_state);
      break;
    case ProviderFlowKind::kLink:
      StartCredentialLink(auth_data, inner, credential, start_state);
      break;
    case ProviderFlowKind::kReauthenticate:
      StartCredentialReauthentication(auth_data, inner, credential,
                                      start_state);
      break;
  }
  Future<AuthResult> proof(&futures, inner);
  // The lambda gets its own copy of the semaphore pointer and no `this`.
  std::shared_ptr<Semaphore> wake_flow = wake;
  proof.AddOnCompletion(
      [wake_flow](const Future<AuthResult>&) { wake_flow->Post(); });
  // Re-checks after every post of `wake`. Posts come from the proof's completion and from stops,
  // and only a hard stop leaves the loop with the proof still pending.
  while (proof.status() == kFutureStatusPending) {
    {
      MutexLock lock(mutex);
      if (hard_stopped) break;
    }
    wake->Wait();
  }
  // Still pending means a hard stop ended the wait. The operation may finish later on its own.
  if (proof.status() == kFutureStatusPending) return Cancelled();
  // The credential job reports a moved sign-in state as cancellation, so the message names that
  // cause.
  if (proof.error() == kAuthErrorCancelled) return StateMoved();
  if (proof.error() != kAuthErrorNone) {
    return Failure(static_cast<AuthError>(proof.error()),
                   proof.error_message() ? proof.error_message() : "");
  }
  *result = *proof.result();
  // The operation's result gets the provider credential attached, which carries the access token
  // to the caller.
  result->credential = credential;
  return FlowEnd();
}

bool ProviderFlows::Flow::IsOwnIssuer(const std::string& iss) const {
  // A plain OAuth 2 provider has no issuer on record: its issuer must at
  // least be where its authorization endpoint is.
  if (settings.issuers.empty()) {
    // Without issuers on record, "iss" must be an allowed endpoint with the same origin as the
    // authorization endpoint.
    return IsAllowedEndpoint(iss) &&
           IsSameOrigin(iss, settings.authorization_endpoint);
  }
  for (const std::string& issuer : settings.issuers) {
    // With issuers on record, any one of them matching (tenant issuer taken into account) accepts
    // "iss".
    if (IssuerMatches(issuer, settings.microsoft_tenant_issuer, iss)) {
      return true;
    }
  }
  return false;
}

FlowEnd ProviderFlows::Flow::RunSteps(AuthResult* result,
                                      RedirectListener* listener) {
  const std::string& provider_id = settings.provider_id;
  // Discovery runs only with a discovery issuer set, and may fill the endpoints the steps below
  // use.
  if (!settings.discovery_issuer.empty()) {
    FlowEnd end;
    if (!Discover(&end)) return end;
  }
  if (!listener->Open()) {
    return Failure(kAuthErrorFailure,
                   "No loopback port could be opened for the sign-in.");
  }
  const std::string origin = listener->origin();
  const std::string redirect_uri = origin + settings.redirect_path;
  // Fresh values for each flow. An empty token means the random source failed, and the flow ends
  // before any browser opens.
  const std::string state = NewRandomToken();
  const std::string verifier = NewRandomToken();
  const std::string nonce =
      settings.openid_connect ? NewRandomToken() : std::string();
  const std::string challenge = PkceChallengeS256(verifier);
  if (state.empty() || verifier.empty() || challenge.empty() ||
      (settings.openid_connect && nonce.empty())) {
    return Failure(kAuthErrorFailure,
                   "The system's secure random source failed.");
  }

  std::string url = settings.authorization_endpoint;
  url += url.find('?') == std::string::npos ? "?" : "&";
  bool first = true;
  AppendParameter(&url, &first, "response_type", "code");
  AppendParameter(&url, &first, "client_id", settings.client_id);
  AppendParameter(&url, &first, "redirect_uri", redirect_uri);
  // Scopes are joined with spaces: {"openid", "email"} gives "openid email". The parameter is left
  // out when there are none.
  std::string scope;
  for (const std::string& entry : settings.scopes) {
    if (!scope.empty()) scope += ' ';
    scope += entry;
  }
  if (!scope.empty()) AppendParameter(&url, &first, "scope", scope);
  AppendParameter(&url, &first, "state", state);
  AppendParameter(&url, &first, "code_challenge", challenge);
  AppendParameter(&url, &first, "code_challenge_method", "S256");
  if (settings.openid_connect) AppendParameter(&url, &first, "nonce", nonce);
  for (const auto& [name, value] : settings.parameters) {
    AppendParameter(&url, &first, name, value);
  }
  // The browser's command line is readable by other local users: it gets
  // the one-time start address, which sends it on to `url`.
  listener->ServeStart(url);

  // Checked once more so that a stop during setup never opens a browser.
  if (IsStopped()) return Cancelled();
  std::string why;
  if (!OpenInBrowser(settings.browser, origin + "/start", &why)) {
    return Failure(kAuthErrorFailure,
                   "The browser could not be opened for the sign-in: " + why);
  }
  LogInfo("Sign-in with %s: waiting for the browser at %s", provider_id.c_str(),
          origin.c_str());

  RedirectCallback callback;
  // The listener gets the redirect path, the expected state and the deadline. The lambda lets it
  // notice a stop while it waits.
  switch (listener->Wait(
      settings.redirect_path, state, deadline_ms,
      [this] { return IsStopped(); }, &callback)) {
    case RedirectListener::Outcome::kCallback:
      break;
    case RedirectListener::Outcome::kStopped:
      return Cancelled();
    case RedirectListener::Outcome::kTimedOut:
      return Failure(kAuthErrorSessionExpired,
                     "The sign-in with " + provider_id +
                         " was not finished in the browser in time.");
    case RedirectListener::Outcome::kStartRepeated:
      return Failure(kAuthErrorInvalidCredential,
                     "The sign-in's start address was asked for twice, so "
                     "another program may know this sign-in; it was ended.");
    case RedirectListener::Outcome::kFailed:
      return Failure(kAuthErrorFailure,
                     "The sign-in's loopback listener failed.");
  }
  LogInfo("Sign-in with %s: the browser came back", provider_id.c_str());
  // RFC 9207: before anything else of the redirect is used, it must come
  // from this flow's provider (a provider that sent the browser on to
  // another one must not receive the other's code).
  if (callback.Has("iss")) {
    if (!IsOwnIssuer(callback.Get("iss"))) {
      return Failure(kAuthErrorInvalidCredential,
                     "The browser came back from another issuer than " +
                         provider_id + "'s.");
    }
  } else if (settings.callback_issuer_required) {
    return Failure(kAuthErrorInvalidCredential,
                   "The browser came back from a redirect that names no "
                   "issuer, although " +
                       provider_id + " names itself in its redirects.");
  }
  // Checked only after the issuer check, which must come before anything else of the redirect is
  // used.
  if (callback.repeated_parameter) {
    return Failure(kAuthErrorInvalidCredential,
                   "The browser came back with a parameter given twice.");
  }
  std::string provider_error = callback.Get("error");
  if (!provider_error.empty()) {
    std::string description = callback.Get("error_description");
    return Failure(
        provider_error == "access_denied" ? kAuthErrorCancelled
                                          : kAuthErrorInvalidCredential,
        provider_id + " refused the sign-in: " + Shown(provider_error) +
            (description.empty() ? "" : " (" + Shown(description) + ")"));
  }
  std::string code = callback.Get("code");
  if (code.empty()) {
    return Failure(kAuthErrorInvalidCredential,
                   "The browser came back without an authorization code.");
  }

  std::string id_token, access_token;
  FlowEnd end;
  if (!Exchange(code, redirect_uri, verifier, &id_token, &access_token, &end)) {
    return end;
  }
  // The ID token must pass the claims check against at least one recorded issuer. With none
  // recorded, the loop never runs and the default message stands.
  if (settings.openid_connect) {
    IdTokenExpectations expected;
    expected.client_id = settings.client_id;
    expected.nonce = nonce;
    // Seconds since the epoch, for the token's time claims.
    expected.now = static_cast<int64_t>(std::time(nullptr));
    expected.microsoft_tenant_issuer = settings.microsoft_tenant_issuer;
    expected.max_age_seconds = settings.max_age_seconds;
    std::string claim_error = "the ID token names no issuer";
    bool accepted = false;
    for (const std::string& issuer : settings.issuers) {
      expected.issuer = issuer;
      if (CheckIdTokenClaims(id_token, expected, &claim_error)) {
        accepted = true;
        break;
      }
    }
    if (!accepted) {
      return Failure(kAuthErrorInvalidCredential,
                     "The sign-in with " + provider_id +
                         " was refused: " + claim_error + ".");
    }
  }
  LogInfo("Sign-in with %s: the provider's token goes to the service",
          provider_id.c_str());
  // The ID token when there is one; the access token rides along for the
  // caller (the service takes only the first it finds).
  Credential credential(std::make_shared<OAuthCredential>(
      provider_id, settings.openid_connect ? id_token : std::string(), "",
      access_token));
  return Prove(credential, result);
}

// Hard-stops and joins every flow, so no thread outlives the owner.
ProviderFlows::~ProviderFlows() { EndAll("the sign-in's owner went away."); }

void ProviderFlows::Run(std::shared_ptr<Flow> flow) {
  {
    MutexLock lock(flow->mutex);
    // Recorded so that Stop can signal this thread's socket waits.
    flow->poller = rest::internal::ThreadPoller::ForThisThread();
  }
  RedirectListener listener;
  AuthResult result;
  FlowEnd end = flow->RunSteps(&result, &listener);
  // The answer first; the browser's last page follows.
  Promise<AuthResult> promise(&flow->auth_data->future_impl, flow->handle);
  const std::string& provider_id = flow->settings.provider_id;
  if (end.error == kAuthErrorNone) {
    LogInfo("Sign-in with %s: done", provider_id.c_str());
    promise.Complete(result);
    listener.Finish(
        200,
        MessagePage("Signed in", "Signed in to " + flow->settings.title +
                                     ", you can close this window."),
        GetTickCountMs() + kDoneLingerMs,
        [&flow] { return flow->IsHardStopped(); });
  } else {
    LogWarning("Sign-in with %s failed: %s", provider_id.c_str(),
               end.message.c_str());
    promise.Fail(end.error, end.message.c_str());
    listener.Finish(400, MessagePage("Sign-in failed", end.message),
                    GetTickCountMs() + kDoneLingerMs,
                    [&flow] { return flow->IsHardStopped(); });
  }
  {
    MutexLock lock(flow->mutex);
    // Cleared under the mutex, so Stop never signals the poller of a thread that has left Run.
    flow->poller = nullptr;
  }
  // Set last. Start joins a thread only after this.
  flow->done = true;
}

// Stops at most once in effect per stop kind. A soft stop after the hand-over does nothing.
// Otherwise it signals the poller (waking the listener's waits), cancels the exchanges (ending
// Perform), and posts `wake` (ending Prove's wait when hard).
void ProviderFlows::Stop(Flow* flow, const char* reason, bool hard) {
  {
    MutexLock lock(flow->mutex);
    // Once the credential is handed over, only a hard stop ends the wait:
    // the credential path finishes on its own.
    if (flow->handed_over && !hard) return;
    if (!flow->stopped) flow->stop_reason = reason;
    if (hard) flow->hard_stopped = true;
    flow->stopped = true;
    if (flow->poller != nullptr) flow->poller->Signal();
  }
  flow->transfers->Cancel();
  flow->wake->Post();
}

// False only when the provider is not a FederatedOAuthProvider or is not configured; the handle is
// then untouched. True means the handle is completed here or by the flow.
bool ProviderFlows::Start(AuthData* auth_data, ProviderFlowKind kind,
                          const FederatedAuthProvider* provider,
                          const FutureHandle& handle) {
  auto* oauth = dynamic_cast<const FederatedOAuthProvider*>(provider);
  if (oauth == nullptr) return false;
  auto flow = std::make_shared<Flow>();
  AuthError error = kAuthErrorNone;
  std::string message;
  switch (ResolveProviderSettings(oauth->data(), &flow->settings, &error,
                                  &message)) {
    case ProviderSettingsOutcome::kNotConfigured:
      return false;
    case ProviderSettingsOutcome::kRefused:
      LogWarning("Sign-in with %s refused: %s",
                 oauth->data().provider_id.c_str(), message.c_str());
      auth_data->future_impl.Complete(handle, error, message.c_str());
      return true;
    case ProviderSettingsOutcome::kReady:
      break;
  }
  // A provider already linked would only be refused after the browser.
  if (kind == ProviderFlowKind::kLink &&
      IsProviderLinked(auth_data, flow->settings.provider_id)) {
    auth_data->future_impl.Complete(
        handle, kAuthErrorProviderAlreadyLinked,
        GetAuthErrorMessage(kAuthErrorProviderAlreadyLinked));
    return true;
  }
  flow->auth_data = auth_data;
  flow->kind = kind;
  flow->handle = handle;
  // Links and re-authentication also record the user, so that a change of user ends them.
  flow->start_state = CurrentSignInState(
      auth_data, /*with_uid=*/kind != ProviderFlowKind::kSignIn);
  flow->deadline_ms =
      GetTickCountMs() + static_cast<uint64_t>(flow->settings.timeout_ms);

  std::string refusal;
  {
    MutexLock lock(mutex_);
    if (closed_) {
      refusal = "The sign-in with " + flow->settings.provider_id +
                " was cancelled: " + closed_reason_;
    } else {
      // A new flow soft-stops the current one. A current flow that has already handed over its
      // credential finishes.
      if (current_ != nullptr) {
        Stop(current_.get(), "another sign-in with a provider started.", false);
      }
      // Threads of flows that have ended are joined here; they have
      // returned or are about to.
      for (auto it = runners_.begin(); it != runners_.end();) {
        // Only finished flows are joined, so Start never waits on a running flow.
        if (it->flow->done) {
          it->thread.join();
          it = runners_.erase(it);
        } else {
          ++it;
        }
      }
      current_ = flow;
      // The Runner keeps the flow, so EndAll can stop it even after it stops being current.
      runners_.push_back(Runner{std::thread(&ProviderFlows::Run, flow), flow});
      return true;
    }
  }
  // Outside the lock: completion callbacks may start another flow.
  auth_data->future_impl.Complete(handle, kAuthErrorCancelled, refusal.c_str());
  return true;
}

void ProviderFlows::Cancel(const char* reason) {
  MutexLock lock(mutex_);
  // Only the current flow is stopped, and softly, so one that has handed over its credential is
  // left to finish.
  if (current_ != nullptr) Stop(current_.get(), reason, false);
}

// The threads are taken under `mutex_`, then stopped and joined outside it, so Start and Cancel
// are not blocked meanwhile. A second call finds no threads, and the first call's reason stays.
void ProviderFlows::EndAll(const char* reason) {
  std::vector<Runner> runners;
  {
    MutexLock lock(mutex_);
    if (!closed_) {
      closed_ = true;
      closed_reason_ = reason;
    }
    runners.swap(runners_);
    current_.reset();
  }
  for (Runner& runner : runners) Stop(runner.flow.get(), reason, true);
  for (Runner& runner : runners) {
    if (runner.thread.joinable()) runner.thread.join();
  }
}

}  // namespace auth
}  // namespace firebase
