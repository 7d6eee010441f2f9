// A sign-in through the browser, timed step by step: the flow (its own
// thread, the listener, the browser launch, the provider exchange, the
// hand-over to the Auth's worker) against the same steps done inline by
// one thread with bare libcurl handles and posix_spawn. Both use the
// stand-in browser, which follows every redirect at once, the fake
// provider and the fake Identity Toolkit on loopback, so what the flow
// adds beyond the browser shows as the difference (goal: <= 50 ms).
//
// Steps (medians, ms):
//   launch    start to the browser program started (discovery, listener,
//             secrets, the launch itself)
//   browser   browser started to its request at the provider (the
//             program's start, /start, the redirect)
//   callback  the provider to the callback taken by the listener
//   token     the callback to the provider's tokens checked
//   prove     the tokens to the answer (verifyAssertion, getAccountInfo,
//             the user installed)
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "firebase/app/app.h"
#include "firebase/auth/auth.h"
#include "firebase/auth/id_token_claims.h"
#include "firebase/base/log.h"
#include "firebase/base/mutex.h"
#include "firebase/base/semaphore.h"
#include "firebase/base/tick_count.h"
#include "firebase/browser/oauth_crypto.h"
#include "firebase/browser/redirect_listener.h"
#include "firebase/browser/url_encoding.h"
#include "firebase/util/variant.h"
#include "firebase/util/variant_json.h"
#include "testing/config_dir.h"
#include "testing/fake_auth_service.h"
#include "testing/fake_oauth_provider.h"
#include "testing/memory_user_store.h"
#include "testing/provider_sign_in.h"
#include "testing/test_apps.h"

extern char** environ;

namespace firebase {
namespace auth {

using browser::FormEncode;
using browser::NewRandomToken;
using browser::PercentEncode;
using browser::PkceChallengeS256;
using browser::RedirectCallback;
using browser::RedirectListener;
namespace {

using Clock = std::chrono::steady_clock;
using firebase::test::FakeAuthService;
using firebase::test::FakeOAuthProvider;

constexpr char kProvider[] = "oidc.bench";
constexpr int kRuns = 30;

enum Step { kLaunch, kBrowser, kCallback, kToken, kProve, kSteps };
const char* const kStepNames[kSteps] = {"launch", "browser", "callback",
                                        "token", "prove"};

// The instants of one sign-in: start, then the end of each step.
struct Marks {
  Clock::time_point at[kSteps + 1];
};

// Where the flow is, from its log lines and the provider's hook.
class FlowWatch {
 public:
  FlowWatch() {
    previous_ = LogGetCallback(&previous_data_);
    LogSetCallback(&FlowWatch::Sink, this);
  }
  ~FlowWatch() { LogSetCallback(previous_, previous_data_); }

  void Mark(int index) {
    MutexLock lock(mutex_);
    marks_.at[index] = Clock::now();
  }
  Marks marks() {
    MutexLock lock(mutex_);
    return marks_;
  }

 private:
  static void Sink(LogLevel level, const char* message, void* data) {
    auto* self = static_cast<FlowWatch*>(data);
    std::string text = message;
    if (text.find("waiting for the browser") != std::string::npos) {
      self->Mark(kLaunch + 1);
    } else if (text.find("the browser came back") != std::string::npos) {
      self->Mark(kCallback + 1);
    } else if (text.find("goes to the service") != std::string::npos) {
      self->Mark(kToken + 1);
    } else if (level >= kLogLevelWarning) {
      DefaultLogCallback(level, message, nullptr);
    }
  }

  Mutex mutex_;
  Marks marks_ GUARDED_BY(mutex_);
  LogCallback previous_;
  void* previous_data_ = nullptr;
};

size_t Append(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// The inline client's HTTP: one reused easy handle.
class BareHttp {
 public:
  BareHttp() : easy_(curl_easy_init()) {
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Append);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &body_);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  }
  ~BareHttp() { curl_easy_cleanup(easy_); }

  // The body, or empty on failure.
  std::string Get(const std::string& url) { return Send(url, nullptr, ""); }
  std::string Post(const std::string& url, const std::string& body,
                   const char* content_type) {
    return Send(url, &body, content_type);
  }

 private:
  std::string Send(const std::string& url, const std::string* post,
                   const char* content_type) {
    body_.clear();
    curl_slist* headers = nullptr;
    if (post != nullptr) {
      headers = curl_slist_append(
          headers, (std::string("Content-Type: ") + content_type).c_str());
    }
    curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers);
    if (post != nullptr) {
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, post->c_str());
    } else {
      curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    }
    long status = 0;
    bool ok =
        curl_easy_perform(easy_) == CURLE_OK &&
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
        status == 200;
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    return ok ? body_ : std::string();
  }

  CURL* easy_;
  std::string body_;
};

// What both ways share: the fake provider and service, the configuration
// sending the provider to the stand-in browser, an app.
struct Setup {
  // The signed-in user is kept in memory: the keyring is no step of a
  // sign-in.
  firebase::test::MemoryUserStore store;
  Setup() : provider("bench-client") {
    SetLogLevel(kLogLevelInfo);
    service.ScriptSignIn(
        FakeAuthService::kVerifyAssertion, "bench-uid",
        "eyJhbGciOiJSUzI1NiJ9." + std::string(600, 't') + ".sig",
        "bench@example.com");
    config.Write("google-services-desktop.json",
                 firebase::test::SignInConfig(
                     kProvider, provider, firebase::test::FetchBrowser({})));
    app.reset(App::Create(firebase::test::RequiredAppOptions(), "bench"));
  }
  FakeOAuthProvider provider;
  FakeAuthService service;
  firebase::test::ConfigDir config;
  std::unique_ptr<App> app;
};

Setup& Shared() {
  static Setup* setup = new Setup();
  return *setup;
}

// One sign-in through the flow.
bool FlowRun(Auth* auth, FlowWatch* watch, Marks* marks) {
  FederatedOAuthProvider provider({kProvider, {}, {}});
  Semaphore done;
  auth->SignOut();
  watch->Mark(0);
  Future<AuthResult> future = auth->SignInWithProvider(&provider);
  future.OnCompletion([&done](const Future<AuthResult>&) { done.Post(); });
  done.Wait();
  watch->Mark(kSteps);
  *marks = watch->marks();
  return future.error() == 0;
}

// The same steps, inline.
bool InlineRun(BareHttp* http, FlowWatch* watch, Marks* marks) {
  Setup& setup = Shared();
  const std::string issuer = setup.provider.issuer();
  watch->Mark(0);
  Variant document = JsonToVariant(
      http->Get(issuer + "/.well-known/openid-configuration").c_str());
  const std::string authorize =
      JsonStringMember(document, "authorization_endpoint");
  const std::string token_url = JsonStringMember(document, "token_endpoint");
  RedirectListener listener;
  if (authorize.empty() || !listener.Open()) return false;
  const std::string redirect_uri = listener.origin() + "/callback";
  const std::string state = NewRandomToken(), verifier = NewRandomToken(),
                    nonce = NewRandomToken();
  listener.ServeStart(
      authorize + "?response_type=code&client_id=bench-client&redirect_uri=" +
      PercentEncode(redirect_uri) + "&scope=openid&state=" + state +
      "&code_challenge=" + PkceChallengeS256(verifier) +
      "&code_challenge_method=S256&nonce=" + nonce);
  std::string program = firebase::test::FetchBrowser({})[0];
  std::string start = listener.origin() + "/start";
  char* argv[] = {program.data(), start.data(), nullptr};
  pid_t browser;
  if (posix_spawn(&browser, program.c_str(), nullptr, nullptr, argv, environ) !=
      0) {
    return false;
  }
  watch->Mark(kLaunch + 1);
  RedirectCallback callback;
  bool ok =
      listener.Wait(
          "/callback", state, GetTickCountMs() + 30000, [] { return false; },
          &callback) == RedirectListener::Outcome::kCallback;
  watch->Mark(kCallback + 1);
  Variant tokens = JsonToVariant(
      http->Post(token_url,
                 "grant_type=authorization_code&code=" +
                     FormEncode(callback.Get("code")) +
                     "&redirect_uri=" + FormEncode(redirect_uri) +
                     "&client_id=bench-client&code_verifier=" + verifier,
                 "application/x-www-form-urlencoded")
          .c_str());
  std::string id_token = JsonStringMember(tokens, "id_token");
  IdTokenExpectations expected;
  expected.issuer = issuer;
  expected.client_id = "bench-client";
  expected.nonce = nonce;
  expected.now = static_cast<int64_t>(std::time(nullptr));
  std::string why;
  ok = ok && CheckIdTokenClaims(id_token, expected, &why);
  watch->Mark(kToken + 1);
  const std::string service =
      "http://127.0.0.1:" + std::to_string(setup.service.port());
  std::string assertion = http->Post(
      service + FakeAuthService::Path(FakeAuthService::kVerifyAssertion) +
          "?key=key",
      "{\"requestUri\":\"http://localhost\",\"postBody\":\"providerId=" +
          std::string(kProvider) + "&id_token=" + id_token +
          "\",\"returnSecureToken\":true}",
      "application/json");
  std::string account = http->Post(
      service + FakeAuthService::Path(FakeAuthService::kGetAccountInfo) +
          "?key=key",
      "{\"idToken\":\"" + std::string(620, 't') + "\"}", "application/json");
  ok = ok && !assertion.empty() && !account.empty();
  watch->Mark(kSteps);
  *marks = watch->marks();
  listener.Finish(200, "<p>Signed in</p>", GetTickCountMs() + 3000,
                  [] { return false; });
  waitpid(browser, nullptr, 0);
  return ok;
}

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

void BM_ProviderSignInFlowVsInline(benchmark::State& state) {
  Setup& setup = Shared();
  std::unique_ptr<Auth> auth(Auth::GetAuth(setup.app.get()));
  auth->UseEmulator("127.0.0.1", static_cast<uint32_t>(setup.service.port()));
  FlowWatch watch;
  setup.provider.set_authorize_hook(
      [&watch](const std::string&) { watch.Mark(kBrowser + 1); });
  BareHttp http;
  std::vector<double> flow[kSteps + 1], bare[kSteps + 1];
  auto record = [](const Marks& marks, std::vector<double>* into) {
    for (int step = 0; step < kSteps; ++step) {
      into[step].push_back(Ms(marks.at[step + 1] - marks.at[step]));
    }
    into[kSteps].push_back(Ms(marks.at[kSteps] - marks.at[0]));
  };
  Marks marks;
  // Warm both: connections, the worker, the first process starts.
  FlowRun(auth.get(), &watch, &marks);
  InlineRun(&http, &watch, &marks);
  for (auto _ : state) {
    for (int i = 0; i < kRuns; ++i) {
      if (!FlowRun(auth.get(), &watch, &marks)) {
        state.SkipWithError("flow sign-in failed");
        return;
      }
      record(marks, flow);
      if (!InlineRun(&http, &watch, &marks)) {
        state.SkipWithError("inline sign-in failed");
        return;
      }
      record(marks, bare);
    }
  }
  setup.provider.set_authorize_hook(nullptr);
  for (int step = 0; step < kSteps; ++step) {
    state.counters[std::string("flow_") + kStepNames[step]] =
        Median(flow[step]);
    state.counters[std::string("inline_") + kStepNames[step]] =
        Median(bare[step]);
  }
  state.counters["flow_total"] = Median(flow[kSteps]);
  state.counters["inline_total"] = Median(bare[kSteps]);
  state.counters["flow_over_inline"] =
      Median(flow[kSteps]) - Median(bare[kSteps]);
}
BENCHMARK(BM_ProviderSignInFlowVsInline)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace auth
}  // namespace firebase
