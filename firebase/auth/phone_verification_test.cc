// Phone verifications against the fake service: the code's request, the
// events, the testing settings, cancellation, and the reCAPTCHA step in a
// browser with a stand-in widget.
#include "firebase/auth/phone_verification.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "firebase/auth/auth.h"
#include "firebase/base/mutex.h"
#include "firebase/base/semaphore.h"
#include "testing/config_dir.h"
#include "testing/fake_auth_session.h"
#include "testing/log_capture.h"
#include "testing/provider_sign_in.h"
#include "testing/recaptcha_stand_in.h"
#include "testing/request_body.h"
#include "testing/temp_dir.h"

namespace firebase {
namespace auth {
namespace {

using firebase::test::BodyMember;
using firebase::test::FakeAuthService;
using firebase::test::HttpReply;
using firebase::test::HttpRequestRecord;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The number every verification here asks for by default. The settings' rows compare against it,
// and the log check in TheWidgetsTokenGoesToTheService looks for it in every line.
constexpr char kNumber[] = "+15550100";

// A verification's events as lines, in order ("sent <id>", "completed
// <code>", "failed <error>", "timeout <id>").
class RecordingListener : public PhoneVerificationListener {
 public:
  // A sent code is never the last event, so this posts `sent_` (which CodeSent waits on) and not
  // `ended_`.
  void OnCodeSent(const std::string& verification_id) override {
    Add("sent " + verification_id, false);
  }
  void OnVerificationCompleted(const Credential& credential,
                               const std::string& sms_code) override {
    {
      // The credential is stored before Add posts `ended_`, so a test that has returned from
      // Events always reads this credential through credential().
      MutexLock lock(mutex_);
      credential_ = credential;
    }
    Add("completed " + sms_code, true);
  }
  void OnVerificationFailed(AuthError error,
                            const std::string& message) override {
    {
      MutexLock lock(mutex_);
      message_ = message;
    }
    Add("failed " + std::to_string(error), true);
  }
  void OnCodeAutoRetrievalTimeOut(const std::string& verification_id) override {
    Add("timeout " + verification_id, true);
  }

  // The events once the verification has ended (empty after a hang
  // guard of a minute).
  std::vector<std::string> Events() {
    // Waits for the single post of `ended_`. After a minute without it the result is empty, which
    // fails any ElementsAre match instead of hanging the test.
    if (!ended_.TimedWait(60000)) return {};
    MutexLock lock(mutex_);
    return events_;
  }
  // Polls up to 600 times with 100 ms waits, about a minute in all, and is true once any event is
  // recorded. A failure counts too: it posts `ended_` rather than `sent_`, and the next check
  // still finds it.
  bool CodeSent() {
    for (int i = 0; i < 600; ++i) {
      {
        MutexLock lock(mutex_);
        if (!events_.empty()) return true;
      }
      sent_.TimedWait(100);
    }
    return false;
  }
  std::string message() {
    MutexLock lock(mutex_);
    return message_;
  }
  Credential credential() {
    MutexLock lock(mutex_);
    return credential_;
  }

 private:
  // The event is pushed under the lock before the post, so a waiter woken by the post finds it.
  // `last` picks the semaphore: the ending event posts `ended_`, every other one posts `sent_`.
  void Add(const std::string& event, bool last) {
    {
      MutexLock lock(mutex_);
      events_.push_back(event);
    }
    (last ? ended_ : sent_).Post();
  }

  Mutex mutex_;
  std::vector<std::string> events_ GUARDED_BY(mutex_);
  std::string message_ GUARDED_BY(mutex_);
  Credential credential_ GUARDED_BY(mutex_);
  Semaphore sent_;
  Semaphore ended_;
};

// Leaves the status at HttpReply's default. RefusalsBeforeAndFromTheService sets 400 itself for
// error bodies.
HttpReply Reply(const std::string& body) {
  HttpReply reply;
  reply.body = body;
  return reply;
}

class PhoneVerificationTest : public ::testing::Test {
 protected:
  PhoneVerificationTest() : session_("phone_verification") {
    // Every test starts with the send-code endpoint answering session-1, which is why the expected
    // events name "session-1".
    service().SetReply(FakeAuthService::kSendVerificationCode,
                       Reply(R"({"sessionInfo":"session-1"})"));
  }

  FakeAuthService& service() { return session_.service(); }
  Auth* auth() { return session_.auth(); }

  std::shared_ptr<RecordingListener> Verify(PhoneVerificationOptions options) {
    auto listener = std::make_shared<RecordingListener>();
    // The returned number is kept in `last_id_` so that a test can pass it to
    // CancelPhoneVerification.
    last_id_ = auth()->VerifyPhoneNumber(options, listener);
    return listener;
  }
  // A 50 ms default lets the timeout event follow the sent event quickly. Tests that cancel pass a
  // long timeout instead.
  std::shared_ptr<RecordingListener> Verify(int64_t timeout_ms = 50) {
    PhoneVerificationOptions options;
    options.phone_number = kNumber;
    options.timeout_ms = timeout_ms;
    return Verify(options);
  }
  // The requests sent to `endpoint`.
  std::vector<HttpRequestRecord> Sent(FakeAuthService::Endpoint endpoint) {
    std::vector<HttpRequestRecord> sent;
    // Keeps the service's order of requests, so `sent[0]` is the first request to `endpoint`.
    for (const HttpRequestRecord& request : service().requests()) {
      if (request.path == FakeAuthService::Path(endpoint)) {
        sent.push_back(request);
      }
    }
    return sent;
  }

  firebase::test::ConfigDir config_;
  firebase::test::TempDir temp_;
  // Counted by the fake service's threads, which end with session_.
  std::atomic<int> sessions_{0};
  // Declared after `config_`, `temp_` and `sessions_`, so it is destroyed first. Its fake
  // service's threads therefore end while those members still exist.
  firebase::test::FakeAuthSession session_;
  uint64_t last_id_ = 0;
};

TEST_F(PhoneVerificationTest, WithTheEmulatorTheCodeGoesWithoutAToken) {
  // No reCAPTCHA step happens: the request carries no token member, and the reCAPTCHA parameters
  // are never fetched. Nothing reads an SMS here, so the verification ends with the timeout.
  auto listener = Verify();
  EXPECT_THAT(listener->Events(),
              ElementsAre("sent session-1", "timeout session-1"));
  std::vector<HttpRequestRecord> sent =
      Sent(FakeAuthService::kSendVerificationCode);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(BodyMember(sent[0], "phoneNumber"), kNumber);
  EXPECT_EQ(BodyMember(sent[0], "recaptchaToken"), "<absent>");
  EXPECT_EQ(sent[0].query, "key=test-key");
  EXPECT_TRUE(Sent(FakeAuthService::kRecaptchaParams).empty());
}

// A code known in advance completes the verification with a credential
// of the sent session and that code; no timeout follows.
TEST_F(PhoneVerificationTest, TestingSettingsCompleteWithTheirCode) {
  // The settings' code applies only when the settings' number equals the requested one. A code in
  // the request beats the settings' code. With another number in the settings, the 20 ms timeout
  // ends the verification instead.
  struct Row {
    const char* what;
    const char* settings_number;
    const char* settings_code;
    const char* request_code;
    const char* event;
  } rows[] = {
      {"the settings' number", kNumber, "123456", "", "completed 123456"},
      {"a code with the request", "", "", "654321", "completed 654321"},
      {"the request's code wins", kNumber, "123456", "654321",
       "completed 654321"},
      {"another number", "+15550199", "123456", "", "timeout session-1"},
  };
  for (const Row& row : rows) {
    AuthSettings settings;
    settings.phone_number = row.settings_number;
    settings.sms_code = row.settings_code;
    auth()->set_settings(settings);
    PhoneVerificationOptions options;
    options.phone_number = kNumber;
    options.timeout_ms = 20;
    options.auto_retrieved_sms_code = row.request_code;
    auto listener = Verify(options);
    EXPECT_THAT(listener->Events(), ElementsAre("sent session-1", row.event))
        << row.what;
    // `rfind(..., 0) == 0` is a prefix test: only the rows that complete have a credential to
    // inspect.
    if (std::string(row.event).rfind("completed", 0) == 0) {
      // The credential must be a phone credential. Its verification id must be the sent session,
      // and its code must be the one named in the event.
      auto* phone = dynamic_cast<const PhoneAuthCredential*>(
          listener->credential().impl());
      ASSERT_NE(phone, nullptr) << row.what;
      EXPECT_EQ(phone->verification_id(), "session-1");
      EXPECT_EQ("completed " + phone->sms_code(), row.event);
    }
  }
}

TEST_F(PhoneVerificationTest, RefusalsBeforeAndFromTheService) {
  // Rows with an empty reply are refused before any request is sent (a second factor, no number),
  // so zero send-code requests are expected for them and one for every other row.
  struct Row {
    const char* what;
    std::string number;
    bool multi_factor;
    // The service's reply; empty: no request is sent.
    std::string reply;
    AuthError error;
    const char* says;
  } rows[] = {
      {"a second factor", kNumber, true, "", kAuthErrorApiNotAvailable,
       "second factor is not supported"},
      {"no number", "", false, "", kAuthErrorMissingPhoneNumber,
       "provide a phone number"},
      {"a number the service refuses", kNumber, false,
       FakeAuthService::ErrorBody(400,
                                  "INVALID_PHONE_NUMBER : Invalid format."),
       kAuthErrorInvalidPhoneNumber, "E.164"},
      {"the quota", kNumber, false,
       FakeAuthService::ErrorBody(400, "QUOTA_EXCEEDED"),
       kAuthErrorQuotaExceeded, "quota"},
      {"a refused reCAPTCHA", kNumber, false,
       FakeAuthService::ErrorBody(400, "CAPTCHA_CHECK_FAILED"),
       kAuthErrorCaptchaCheckFailed, "reCAPTCHA"},
      {"no session in the reply", kNumber, false, "{}", kAuthErrorFailure,
       "internal error"},
  };
  for (const Row& row : rows) {
    service().ClearRequests();
    HttpReply reply = Reply(row.reply);
    // Error bodies start with {"error" and get status 400. "{}" keeps the default status and tests
    // a successful reply that lacks sessionInfo.
    if (row.reply.rfind("{\"error\"", 0) == 0) reply.status = 400;
    service().SetReply(FakeAuthService::kSendVerificationCode, reply);
    PhoneVerificationOptions options;
    options.phone_number = row.number;
    options.multi_factor = row.multi_factor;
    auto listener = Verify(options);
    EXPECT_THAT(listener->Events(),
                ElementsAre("failed " + std::to_string(row.error)))
        << row.what;
    EXPECT_THAT(listener->message(), HasSubstr(row.says)) << row.what;
    EXPECT_EQ(Sent(FakeAuthService::kSendVerificationCode).size(),
              row.reply.empty() ? 0u : 1u)
        << row.what;
  }
}

// Several run at once; a cancel or the Auth's deletion ends one that
// waits, as cancelled, without the timeout.
TEST_F(PhoneVerificationTest, TwoAtOnceAndTheirEnds) {
  service().SetHandler(FakeAuthService::kSendVerificationCode,
                       [this](const HttpRequestRecord&) {
                         return Reply(R"({"sessionInfo":"session-)" +
                                      std::to_string(++sessions_) + "\"}");
                       });
  // A ten-minute timeout, so neither verification can time out before it is cancelled or the Auth
  // is deleted.
  auto first = Verify(/*timeout_ms=*/600000);
  const uint64_t first_id = last_id_;
  auto second = Verify(/*timeout_ms=*/600000);
  // Both must have sent their codes before the cancel. The cancel then comes second among two
  // events, and no timeout event may follow.
  ASSERT_TRUE(first->CodeSent());
  ASSERT_TRUE(second->CodeSent());
  auth()->CancelPhoneVerification(first_id);
  std::vector<std::string> events = first->Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1], "failed " + std::to_string(kAuthErrorCancelled));
  EXPECT_THAT(first->message(), HasSubstr("cancelled"));
  // Deleting the Auth ends the second verification as cancelled, with the deletion's reason in its
  // message.
  session_.DeleteAuth();
  std::vector<std::string> others = second->Events();
  ASSERT_EQ(others.size(), 2u);
  EXPECT_NE(others[0], events[0]) << "two verifications, one session";
  EXPECT_EQ(others[1], "failed " + std::to_string(kAuthErrorCancelled));
  EXPECT_THAT(second->message(), HasSubstr("the Auth was deleted"));
}

// The reCAPTCHA step: the page in a browser, the stand-in widget's token
// on to the service.
class ReCaptchaStepTest : public PhoneVerificationTest {
 protected:
  ReCaptchaStepTest() {
    // A site key for the widget page the reCAPTCHA step serves to the browser.
    service().SetReply(FakeAuthService::kRecaptchaParams,
                       Reply(R"({"recaptchaSiteKey":"site-key-1",)"
                             R"("kind":"identitytoolkit#GetRecaptchaParam"})"));
  }
  // Writes the desktop config naming the browser command to run and the step's time limit.
  void Browser(const std::vector<std::string>& browser, int timeout = 60) {
    config_.Write("google-services-desktop.json",
                  firebase::test::BrowserStepConfig(browser, timeout));
  }
  std::string SentToken() {
    std::vector<HttpRequestRecord> sent =
        Sent(FakeAuthService::kSendVerificationCode);
    return sent.empty() ? "<none>" : BodyMember(sent[0], "recaptchaToken");
  }

  firebase::test::RecaptchaStandIn stand_in_;
};

TEST_F(ReCaptchaStepTest, TheWidgetsTokenGoesToTheService) {
  // Captures every log line written during the test for the check at the end.
  firebase::test::LogCapture log;
  const std::string page = temp_.Join("page.html");
  // The browser writes the page it is shown into `page`, and WaitForFileText reads that text back.
  Browser(firebase::test::RecaptchaBrowser(page));
  auto listener = Verify();
  EXPECT_THAT(listener->Events(),
              ElementsAre("sent session-1", "timeout session-1"));
  EXPECT_EQ(SentToken(), firebase::test::kStandInRecaptchaToken);
  EXPECT_EQ(Sent(FakeAuthService::kRecaptchaParams).size(), 1u);
  EXPECT_THAT(firebase::test::WaitForFileText(page),
              HasSubstr("is verified and Marrowstanza Tests has sent the "
                        "code. You can close this window."));
  // The widget's script is fetched only by a real browser, so the count is checked only when one
  // is available.
  if (firebase::test::RealBrowserAvailable()) {
    EXPECT_GE(stand_in_.script_requests(), 1u);
  }
  // Neither the token nor the number in any log line.
  for (const std::string& line : log.messages()) {
    EXPECT_EQ(line.find(firebase::test::kStandInRecaptchaToken),
              std::string::npos)
        << line;
    EXPECT_EQ(line.find(kNumber), std::string::npos) << line;
  }

  // Verification off for testing: no browser, no token.
  service().ClearRequests();
  AuthSettings settings;
  settings.app_verification_disabled_for_testing = true;
  auth()->set_settings(settings);
  Browser(firebase::test::IdleBrowser());
  EXPECT_THAT(Verify()->Events(),
              ElementsAre("sent session-1", "timeout session-1"));
  EXPECT_EQ(SentToken(), "<absent>");
  EXPECT_TRUE(Sent(FakeAuthService::kRecaptchaParams).empty());
}

// Another local program may post to the page's address: without the
// page's secret it is refused, and the verification waits for the real
// post.
TEST_F(ReCaptchaStepTest, APostWithAnotherSecretIsRefusedAndTheStepWaits) {
  const std::string trace = temp_.Join("trace.txt");
  // The fetch browser first posts the token with another secret ("--forge-first"), then posts the
  // real one, writing each outcome to `trace`. Its forged post must be answered with 400.
  Browser(firebase::test::FetchBrowser(
      {std::string("--post-token=") + firebase::test::kStandInRecaptchaToken,
       "--forge-first", "--trace-out=" + trace}));
  auto listener = Verify();
  EXPECT_THAT(listener->Events(),
              ElementsAre("sent session-1", "timeout session-1"));
  EXPECT_EQ(SentToken(), firebase::test::kStandInRecaptchaToken);
  EXPECT_THAT(firebase::test::WaitForFileText(trace),
              HasSubstr("forged 400\n"));
}

TEST_F(ReCaptchaStepTest, TimeLimitAndCancellationEndTheStep) {
  // With a limit of 1, the idle browser never posts a token. The step runs out and the
  // verification fails as expired before any code is sent.
  Browser(firebase::test::IdleBrowser(), /*timeout=*/1);
  EXPECT_THAT(
      Verify()->Events(),
      ElementsAre("failed " + std::to_string(kAuthErrorSessionExpired)));

  Browser(firebase::test::IdleBrowser(), /*timeout=*/300);
  auto cancelled = Verify();
  // Cancelled while still in the browser step, so the failure is the only event.
  auth()->CancelPhoneVerification(last_id_);
  EXPECT_THAT(cancelled->Events(),
              ElementsAre("failed " + std::to_string(kAuthErrorCancelled)));
  auto deleted = Verify();
  // Deleting the Auth during the browser step also ends it as cancelled. None of the three
  // verifications reached the send-code request.
  session_.DeleteAuth();
  EXPECT_THAT(deleted->Events(),
              ElementsAre("failed " + std::to_string(kAuthErrorCancelled)));
  EXPECT_THAT(deleted->message(), HasSubstr("the Auth was deleted"));
  EXPECT_TRUE(Sent(FakeAuthService::kSendVerificationCode).empty());
}

}  // namespace
}  // namespace auth
}  // namespace firebase
