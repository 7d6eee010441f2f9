#include "firebase/auth/phone_verification.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <utility>

#include "firebase/auth/auth.h"
#include "firebase/auth/auth_data.h"
#include "firebase/auth/auth_operations.h"
#include "firebase/auth/provider_settings.h"
#include "firebase/auth/recaptcha_step.h"
#include "firebase/auth/requests.h"
#include "firebase/base/log.h"
#include "firebase/base/tick_count.h"
#include "firebase/rest/socket_poll.h"

namespace firebase {
namespace auth {

namespace {

// The end of a verification before its code was sent.
struct Failure {
  AuthError error = kAuthErrorNone;
  std::string message;
};

Failure Failed(AuthError error, std::string message = std::string()) {
  if (message.empty()) {
    const char* text = GetAuthErrorMessage(error);
    message = text != nullptr ? text : "";
  }
  return Failure{error, std::move(message)};
}

// A time limit a day away at most, so that no sum runs over.
constexpr int64_t kMaxTimeoutMs = 24 * 60 * 60 * 1000;

}  // namespace

PhoneVerificationListener::~PhoneVerificationListener() = default;

struct PhoneVerifications::Verification {
  AuthData* auth_data = nullptr;
  PhoneVerificationOptions options;
  std::shared_ptr<PhoneVerificationListener> listener;
  std::atomic<bool> done{false};

  Mutex mutex;
  bool stopped GUARDED_BY(mutex) = false;
  std::string stop_reason GUARDED_BY(mutex);
  // The thread's poller while it runs, for waking its waits.
  rest::internal::ThreadPoller* poller GUARDED_BY(mutex) = nullptr;

  bool IsStopped() {
    MutexLock lock(mutex);
    return stopped;
  }
  Failure Cancelled() {
    MutexLock lock(mutex);
    return Failed(kAuthErrorCancelled,
                  "The phone verification was cancelled: " + stop_reason);
  }
  void Stop(const char* reason) {
    MutexLock lock(mutex);
    if (!stopped) stop_reason = reason;
    stopped = true;
    if (poller != nullptr) poller->Signal();
  }

  // What the request of a code needs: the reCAPTCHA token, when the
  // browser step is due. Nothing with `failure` set when it ends the
  // verification.
  std::optional<std::string> RecaptchaToken(RecaptchaStep* step,
                                            Failure* failure);
  // Sends the code; its verification ID, or nothing with `failure` set.
  std::optional<std::string> SendCode(const std::string* recaptcha_token,
                                      Failure* failure);
  // Sleeps until the time limit after the code was sent, or a stop; true
  // when the limit came.
  bool WaitForTimeout();
  // The steps; the verification's end events are told from here.
  void RunSteps();
};

std::optional<std::string> PhoneVerifications::Verification::RecaptchaToken(
    RecaptchaStep* step, Failure* failure) {
  const char* api_key = auth_data->auth_impl->api_key.c_str();
  GetRecaptchaParamsRequest params(*auth_data->app, api_key);
  GetRecaptchaParamsResponse params_reply;
  SendRequest(auth_data, &params, &params_reply);
  if (IsStopped()) {
    *failure = Cancelled();
    return std::nullopt;
  }
  std::string site_key;
  AuthError error = ReadRecaptchaSiteKey(params_reply, &site_key);
  if (error != kAuthErrorNone) {
    *failure = Failed(error);
    return std::nullopt;
  }
  RecaptchaStep::Outcome outcome =
      step->GetToken(site_key, options.phone_number);
  if (outcome.error == kAuthErrorCancelled) {
    *failure = Cancelled();
    return std::nullopt;
  }
  if (outcome.error != kAuthErrorNone) {
    *failure = Failed(outcome.error, outcome.message);
    return std::nullopt;
  }
  return std::move(outcome.token);
}

std::optional<std::string> PhoneVerifications::Verification::SendCode(
    const std::string* recaptcha_token, Failure* failure) {
  SendVerificationCodeRequest request(
      *auth_data->app, auth_data->auth_impl->api_key.c_str(),
      options.phone_number.c_str(),
      recaptcha_token != nullptr ? recaptcha_token->c_str() : nullptr);
  SendVerificationCodeResponse response;
  SendRequest(auth_data, &request, &response);
  std::string verification_id;
  AuthError error = ReadVerificationId(response, &verification_id);
  if (error != kAuthErrorNone) {
    // A transfer ended by the Auth's deletion is the deletion's.
    *failure = IsStopped() ? Cancelled() : Failed(error);
    return std::nullopt;
  }
  return verification_id;
}

bool PhoneVerifications::Verification::WaitForTimeout() {
  int64_t timeout = std::clamp<int64_t>(options.timeout_ms, 0, kMaxTimeoutMs);
  const uint64_t deadline = GetTickCountMs() + static_cast<uint64_t>(timeout);
  rest::internal::ThreadPoller* thread_poller;
  {
    MutexLock lock(mutex);
    thread_poller = poller;
  }
  while (!IsStopped()) {
    uint64_t now = GetTickCountMs();
    if (now >= deadline) return true;
    if (thread_poller == nullptr) return true;
    // Nothing to watch but the wake-up: a stop, or the time.
    thread_poller->entries().clear();
    uint64_t left = deadline - now;
    thread_poller->Poll(left > 60000 ? 60000 : static_cast<int>(left));
  }
  return false;
}

void PhoneVerifications::Verification::RunSteps() {
  Failure failure;
  auto fail = [&] {
    LogWarning("Phone verification failed: %s", failure.message.c_str());
    listener->OnVerificationFailed(failure.error, failure.message);
  };
  if (IsStopped()) {
    failure = Cancelled();
    return fail();
  }
  if (options.multi_factor) {
    failure = Failed(kAuthErrorApiNotAvailable,
                     "A phone number as a second factor is not supported on "
                     "the desktop.");
    return fail();
  }
  if (options.phone_number.empty()) {
    failure = Failed(kAuthErrorMissingPhoneNumber);
    return fail();
  }
  AuthSettings settings = auth_data->auth->settings();
  // The code a test knows in advance: given with the request, or the one
  // the settings name for this number.
  std::string known_code = options.auto_retrieved_sms_code;
  if (known_code.empty() && !settings.sms_code.empty() &&
      settings.phone_number == options.phone_number) {
    known_code = settings.sms_code;
  }
  // The emulator, and the service for its fictional test numbers when
  // app verification is off, take a request without a token.
  const bool browser_step =
      !settings.app_verification_disabled_for_testing &&
      (!EmulatorInUse(auth_data) || RecaptchaStepWithEmulator());
  std::function<bool()> stop = [this] { return IsStopped(); };
  std::optional<RecaptchaStep> step;
  std::optional<std::string> token;
  if (browser_step) {
    step.emplace(ResolveBrowserStepSettings(), stop);
    token = RecaptchaToken(&*step, &failure);
    if (!token) {
      step->Finish(false, failure.message);
      return fail();
    }
  }
  if (IsStopped()) {
    failure = Cancelled();
    if (step) step->Finish(false, failure.message);
    return fail();
  }
  std::optional<std::string> verification_id =
      SendCode(token ? &*token : nullptr, &failure);
  if (!verification_id) {
    if (step) step->Finish(false, failure.message);
    return fail();
  }
  LogInfo("Phone verification: the code was sent");
  // The answer first; the browser's last page follows.
  listener->OnCodeSent(*verification_id);
  if (step) step->Finish(true, "");
  if (!known_code.empty()) {
    listener->OnVerificationCompleted(
        PhoneAuthProvider::GetCredential(verification_id->c_str(),
                                         known_code.c_str()),
        known_code);
    return;
  }
  if (WaitForTimeout()) {
    listener->OnCodeAutoRetrievalTimeOut(*verification_id);
  } else {
    failure = Cancelled();
    listener->OnVerificationFailed(failure.error, failure.message);
  }
}

PhoneVerifications::~PhoneVerifications() {
  EndAll("the phone verification's owner went away.");
}

void PhoneVerifications::Run(std::shared_ptr<Verification> verification) {
  {
    MutexLock lock(verification->mutex);
    verification->poller = rest::internal::ThreadPoller::ForThisThread();
  }
  verification->RunSteps();
  {
    MutexLock lock(verification->mutex);
    verification->poller = nullptr;
  }
  verification->done = true;
}

void PhoneVerifications::JoinEnded() {
  for (auto it = runners_.begin(); it != runners_.end();) {
    if (it->second.verification->done) {
      it->second.thread.join();
      it = runners_.erase(it);
    } else {
      ++it;
    }
  }
}

uint64_t PhoneVerifications::Start(
    AuthData* auth_data, const PhoneVerificationOptions& options,
    std::shared_ptr<PhoneVerificationListener> listener) {
  auto verification = std::make_shared<Verification>();
  verification->auth_data = auth_data;
  verification->options = options;
  verification->listener = std::move(listener);
  MutexLock lock(mutex_);
  // Threads of verifications that have ended are joined here; they have
  // returned or are about to.
  JoinEnded();
  const uint64_t id = next_id_++;
  if (closed_) verification->Stop(closed_reason_.c_str());
  runners_.emplace(id,
                   Runner{std::thread(&PhoneVerifications::Run, verification),
                          verification});
  return id;
}

void PhoneVerifications::Cancel(uint64_t id, const char* reason) {
  MutexLock lock(mutex_);
  auto it = runners_.find(id);
  if (it != runners_.end()) it->second.verification->Stop(reason);
}

void PhoneVerifications::EndAll(const char* reason) {
  std::map<uint64_t, Runner> runners;
  {
    MutexLock lock(mutex_);
    if (!closed_) {
      closed_ = true;
      closed_reason_ = reason;
    }
    runners.swap(runners_);
  }
  for (auto& [id, runner] : runners) runner.verification->Stop(reason);
  for (auto& [id, runner] : runners) {
    if (runner.thread.joinable()) runner.thread.join();
  }
}

}  // namespace auth
}  // namespace firebase
