// One phone verification, from VerifyPhoneNumber to the code sent,
// against the fake Identity Toolkit on loopback: without the reCAPTCHA
// step (the emulator's road), and with it in a browser: the stand-in
// browser that posts the page's form at once (what the step itself costs:
// site key, listener, page, launch, post, /done) and, where it runs,
// headless Chromium running the stand-in widget (what a real browser adds,
// mostly its own start).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "firebase/auth/auth.h"
#include "firebase/base/log.h"
#include "firebase/base/semaphore.h"
#include "testing/config_dir.h"
#include "testing/fake_auth_session.h"
#include "testing/provider_sign_in.h"
#include "testing/recaptcha_stand_in.h"

namespace {

using firebase::auth::AuthError;
using firebase::auth::Credential;
using firebase::auth::PhoneVerificationListener;
using firebase::auth::PhoneVerificationOptions;
using firebase::test::FakeAuthService;
using Clock = std::chrono::steady_clock;

class SentListener : public PhoneVerificationListener {
 public:
  void OnCodeSent(const std::string&) override {
    sent_at = Clock::now();
    sent.Post();
  }
  void OnVerificationCompleted(const Credential&, const std::string&) override {
    ended.Post();
  }
  void OnVerificationFailed(AuthError, const std::string&) override {
    sent.Post();
    ended.Post();
  }
  void OnCodeAutoRetrievalTimeOut(const std::string&) override { ended.Post(); }
  firebase::Semaphore sent;
  firebase::Semaphore ended;
  Clock::time_point sent_at;
};

enum class Road { kNoBrowser, kStandInBrowser, kChromium };

void BM_PhoneVerificationToCodeSent(benchmark::State& state) {
  const Road road = static_cast<Road>(state.range(0));
  if (road == Road::kChromium && !firebase::test::RealBrowserAvailable()) {
    state.SkipWithError("no Chromium here");
    return;
  }
  firebase::SetLogLevel(firebase::kLogLevelWarning);
  firebase::test::ConfigDir config;
  firebase::test::FakeAuthSession session("phone_bench");
  firebase::test::HttpReply params, sent;
  params.body = R"({"recaptchaSiteKey":"site-key-1"})";
  sent.body = R"({"sessionInfo":"session-1"})";
  session.service().SetReply(FakeAuthService::kRecaptchaParams, params);
  session.service().SetReply(FakeAuthService::kSendVerificationCode, sent);
  std::unique_ptr<firebase::test::RecaptchaStandIn> stand_in;
  if (road != Road::kNoBrowser) {
    stand_in = std::make_unique<firebase::test::RecaptchaStandIn>();
    std::vector<std::string> browser =
        road == Road::kChromium ? firebase::test::RecaptchaBrowser()
                                : firebase::test::FetchBrowser(
                                      {std::string("--post-token=") +
                                       firebase::test::kStandInRecaptchaToken});
    config.Write("google-services-desktop.json",
                 firebase::test::BrowserStepConfig(browser));
  }
  for (auto _ : state) {
    auto listener = std::make_shared<SentListener>();
    PhoneVerificationOptions options;
    options.phone_number = "+15550100";
    options.timeout_ms = 600000;
    const Clock::time_point start = Clock::now();
    const uint64_t id = session.auth()->VerifyPhoneNumber(options, listener);
    if (!listener->sent.TimedWait(60000)) {
      state.SkipWithError("no code sent within a minute");
      break;
    }
    state.SetIterationTime(
        std::chrono::duration<double>(listener->sent_at - start).count());
    session.auth()->CancelPhoneVerification(id);
    listener->ended.TimedWait(60000);
  }
}
BENCHMARK(BM_PhoneVerificationToCodeSent)
    ->ArgName("road")
    ->Arg(static_cast<int>(Road::kNoBrowser))
    ->Arg(static_cast<int>(Road::kStandInBrowser))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhoneVerificationToCodeSent)
    ->ArgName("road")
    ->Arg(static_cast<int>(Road::kChromium))
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
