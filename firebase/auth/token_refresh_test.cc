// Renewing the ID token, on demand and by the refresher thread, with a
// clock the tests move by hand.
#include "firebase/auth/token_refresh.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "firebase/auth/auth.h"
#include "firebase/auth/auth_clock.h"
#include "firebase/auth/auth_data.h"
#include "firebase/base/log.h"
#include "testing/counting_listeners.h"
#include "testing/fake_auth_session.h"
#include "testing/future_wait.h"
#include "testing/manual_auth_clock.h"
#include "testing/request_body.h"

namespace firebase {
namespace auth {
namespace {

using firebase::test::BodyMember;
using firebase::test::FakeAuthService;
using firebase::test::HttpReply;
using firebase::test::HttpRequestRecord;
using firebase::test::WaitForFuture;

constexpr int64_t kMinuteMs = 60 * 1000;

int64_t RealNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

HttpReply SecureTokenReply(const std::string& id_token,
                           const std::string& refresh_token) {
  HttpReply reply;
  reply.body = R"({"id_token":")" + id_token + R"(","refresh_token":")" +
               refresh_token + R"(","expires_in":"3600","user_id":"uid-1"})";
  return reply;
}

class TokenRefreshTest : public ::testing::Test {
 protected:
  TokenRefreshTest() : clock_(RealNowMs()), session_("token_refresh_test") {}

  void SetUp() override {
    ASSERT_EQ(session_.SignIn("uid-1", "tok-1").error(), kAuthErrorNone);
    service().SetReply(FakeAuthService::kSecureToken,
                       SecureTokenReply("tok-2", "refresh-2"));
    service().ClearRequests();
  }

  Auth* auth() { return session_.auth(); }
  AuthData* data() { return session_.data(); }
  FakeAuthService& service() { return session_.service(); }

  // Lets the refresher act on what it was told; any renewal it starts
  // shows as a request within this time.
  static void Settle() {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  int SecureTokenRequests() {
    int count = 0;
    for (const std::string& path : service().paths()) {
      count += path == FakeAuthService::Path(FakeAuthService::kSecureToken);
    }
    return count;
  }

  // Waits until `count` renewals have been asked for and their replies
  // taken in; false after a few seconds.
  bool WaitForRenewals(int count) {
    for (int i = 0; i < 1000; ++i) {
      if (SecureTokenRequests() >= count &&
          data()->future_impl.IsSafeToDelete()) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  bool Call(AuthRegistryFunction id, void* args, void* out) {
    App* app = session_.app();
    return app->function_registry().CallFunction(id, app, args, out);
  }

  firebase::test::ManualAuthClock clock_;
  firebase::test::FakeAuthSession session_;
};

TEST_F(TokenRefreshTest, GetTokenRenewsWithinFiveMinutesOfExpiry) {
  const int64_t expiry = session_.UserData().access_token_expiration_date;
  User user = auth()->current_user();

  clock_.SetMs((expiry - 301) * 1000);
  Future<std::string> fresh = user.GetToken(false);
  // Completed on this thread, without a request.
  EXPECT_EQ(fresh.status(), kFutureStatusComplete);
  EXPECT_EQ(*fresh.result(), "tok-1");
  EXPECT_EQ(SecureTokenRequests(), 0);

  firebase::test::CountingTokenListener token;
  auth()->AddIdTokenListener(&token);
  token.calls = 0;
  clock_.SetMs((expiry - 300) * 1000);
  Future<std::string> renewed = user.GetToken(false);
  ASSERT_TRUE(WaitForFuture(renewed));
  ASSERT_EQ(renewed.error(), kAuthErrorNone) << renewed.error_message();
  EXPECT_EQ(*renewed.result(), "tok-2");
  std::vector<HttpRequestRecord> requests = service().requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path,
            FakeAuthService::Path(FakeAuthService::kSecureToken));
  EXPECT_EQ(requests[0].query, "key=test-key");
  EXPECT_EQ(BodyMember(requests[0], "grantType"), "refresh_token");
  EXPECT_EQ(BodyMember(requests[0], "refreshToken"), "refresh-tok-1");
  EXPECT_EQ(requests[0].header("x-firebase-client"), nullptr);
  UserData data = session_.UserData();
  EXPECT_EQ(data.id_token, "tok-2");
  EXPECT_EQ(data.access_token, "tok-2");
  EXPECT_EQ(data.refresh_token, "refresh-2");
  EXPECT_GT(data.access_token_expiration_date, expiry - 3600);
  EXPECT_EQ(token.calls, 1);
  auth()->RemoveIdTokenListener(&token);

  // Forced: always a request, whatever the token's age.
  service().SetReply(FakeAuthService::kSecureToken,
                     SecureTokenReply("tok-3", "refresh-3"));
  clock_.SetMs(RealNowMs());
  Future<std::string> forced = user.GetToken(true);
  ASSERT_TRUE(WaitForFuture(forced));
  EXPECT_EQ(*forced.result(), "tok-3");
  EXPECT_EQ(SecureTokenRequests(), 2);
}

TEST_F(TokenRefreshTest, WhatTheSecureTokenReplySays) {
  firebase::test::CountingStateListener state;
  firebase::test::CountingTokenListener token;
  auth()->AddAuthStateListener(&state);
  auth()->AddIdTokenListener(&token);
  // The refresher stays out of the way (its renewals would count here).
  ASSERT_TRUE(Call(kAuthFnStopTokenRefresh, nullptr, nullptr));
  state.calls = token.calls = 0;

  // The same ID token: nothing changes but the refresh token, nobody is
  // told.
  service().SetReply(FakeAuthService::kSecureToken,
                     SecureTokenReply("tok-1", "refresh-new"));
  GetTokenResult same = GetTokenInternal(data(), true, true);
  EXPECT_EQ(same.error, kAuthErrorNone);
  EXPECT_EQ(same.token, "tok-1");
  EXPECT_EQ(session_.UserData().refresh_token, "refresh-new");
  EXPECT_EQ(token.calls, 0);

  // A refused refresh token keeps the user.
  service().SetError(FakeAuthService::kSecureToken, 400,
                     "INVALID_REFRESH_TOKEN");
  EXPECT_EQ(GetTokenInternal(data(), true, true).error,
            kAuthErrorInvalidUserToken);
  EXPECT_TRUE(auth()->current_user().is_valid());

  // A disabled user is signed out first, both lists told.
  service().SetError(FakeAuthService::kSecureToken, 400, "USER_DISABLED");
  GetTokenResult disabled = GetTokenInternal(data(), true, true);
  EXPECT_EQ(disabled.error, kAuthErrorUserDisabled);
  EXPECT_EQ(disabled.token, "");
  EXPECT_FALSE(auth()->current_user().is_valid());
  EXPECT_EQ(state.calls, 1);
  EXPECT_EQ(token.calls, 1);

  // Nobody: no request.
  service().ClearRequests();
  EXPECT_EQ(GetTokenInternal(data(), true, true).error,
            kAuthErrorNoSignedInUser);
  EXPECT_EQ(SecureTokenRequests(), 0);
}

// The user changes while the renewal is on the wire: its token must not
// land in the other user.
TEST_F(TokenRefreshTest, ARenewedTokenGoesOnlyToItsUser) {
  AuthData* auth_data = data();
  service().SetHandler(
      FakeAuthService::kSecureToken, [auth_data](const HttpRequestRecord&) {
        {
          MutexLock lock(auth_data->future_impl.mutex());
          auto other = std::make_unique<UserData>(*auth_data->user_data);
          other->uid = "uid-other";
          other->id_token = "tok-other";
          auth_data->user_data = std::move(other);
        }
        return SecureTokenReply("tok-for-uid-1", "refresh-for-uid-1");
      });
  GetTokenResult result = GetTokenInternal(auth_data, true, false);
  EXPECT_EQ(result.error, kAuthErrorNoSignedInUser);
  UserData now = session_.UserData();
  EXPECT_EQ(now.uid, "uid-other");
  EXPECT_EQ(now.id_token, "tok-other");
  EXPECT_EQ(now.refresh_token, "refresh-tok-1");
}

TEST_F(TokenRefreshTest, TheRefresherRenewsEvery58MinutesWhileWanted) {
  // Nobody wants fresh tokens: however old, the token stays.
  clock_.AdvanceMs(120 * kMinuteMs);
  Settle();
  EXPECT_EQ(SecureTokenRequests(), 0);

  // The first listener, with a token last seen long ago: at once.
  firebase::test::CountingTokenListener token;
  auth()->AddIdTokenListener(&token);
  ASSERT_TRUE(WaitForRenewals(1));
  EXPECT_EQ(session_.UserData().id_token, "tok-2");
  EXPECT_EQ(token.calls, 2);  // At registration, and the new token.

  // 58 minutes after the new token was seen, and not a moment before.
  service().SetReply(FakeAuthService::kSecureToken,
                     SecureTokenReply("tok-3", "refresh-3"));
  clock_.AdvanceMs(58 * kMinuteMs - 1);
  Settle();
  EXPECT_EQ(SecureTokenRequests(), 1);
  clock_.AdvanceMs(1);
  ASSERT_TRUE(WaitForRenewals(2));
  EXPECT_EQ(session_.UserData().id_token, "tok-3");
  EXPECT_EQ(data()->future_impl.LastResult(kUserFn_GetTokenRefresher).status(),
            kFutureStatusComplete);

  // Nobody wants them any more.
  auth()->RemoveIdTokenListener(&token);
  clock_.AdvanceMs(180 * kMinuteMs);
  Settle();
  EXPECT_EQ(SecureTokenRequests(), 2);
  // A start request through the function registry wants them again.
  ASSERT_TRUE(Call(kAuthFnStartTokenRefresh, nullptr, nullptr));
  ASSERT_TRUE(WaitForRenewals(3));
  std::string seen;
  ASSERT_TRUE(Call(kAuthFnGetCurrentToken, nullptr, &seen));
  EXPECT_EQ(seen, session_.UserData().id_token);
  ASSERT_TRUE(Call(kAuthFnStopTokenRefresh, nullptr, nullptr));
}

TEST_F(TokenRefreshTest, NoRetryAfterAFailedRenewal) {
  firebase::test::CountingTokenListener token;
  auth()->AddIdTokenListener(&token);
  Settle();  // The token was seen at sign-in: nothing due yet.
  ASSERT_EQ(SecureTokenRequests(), 0);

  service().SetError(FakeAuthService::kSecureToken, 503,
                     "TOO_MANY_ATTEMPTS_TRY_LATER");
  // A little past due, as real time would be once the reply is in: the
  // next wait comes out negative.
  clock_.AdvanceMs(58 * kMinuteMs + 1000);
  ASSERT_TRUE(WaitForRenewals(1));
  EXPECT_TRUE(auth()->current_user().is_valid());
  EXPECT_EQ(data()->future_impl.LastResult(kUserFn_GetTokenRefresher).error(),
            kAuthErrorTooManyRequests);
  // No second try by itself: hours later still one request.
  for (int hour = 0; hour < 10; ++hour) clock_.AdvanceMs(60 * kMinuteMs);
  Settle();
  EXPECT_EQ(SecureTokenRequests(), 1);

  // A new token (a sign-in) restarts the schedule.
  service().SetReply(FakeAuthService::kSecureToken,
                     SecureTokenReply("tok-9", "refresh-9"));
  ASSERT_EQ(session_.SignIn("uid-1", "tok-5").error(), kAuthErrorNone);
  Settle();
  EXPECT_EQ(SecureTokenRequests(), 1);
  clock_.AdvanceMs(58 * kMinuteMs);
  ASSERT_TRUE(WaitForRenewals(2));
  EXPECT_EQ(session_.UserData().id_token, "tok-9");
  auth()->RemoveIdTokenListener(&token);
}

// A clock that a thread other than its maker's finds a few milliseconds
// later at every reading: a refresher thread that runs late.
class LateClock : public firebase::test::ManualAuthClock {
 public:
  LateClock(int64_t now_ms, int64_t late_ms)
      : ManualAuthClock(now_ms),
        maker_(std::this_thread::get_id()),
        late_ms_(late_ms) {}
  int64_t NowMs() override {
    int64_t now = ManualAuthClock::NowMs();
    if (std::this_thread::get_id() != maker_) AdvanceMs(late_ms_);
    return now;
  }

 private:
  const std::thread::id maker_;
  const int64_t late_ms_;
};

// Woken just before the renewal is due and late by the time it computes
// its wait: the due time has passed, so it renews now rather than wait
// for weeks.
TEST_F(TokenRefreshTest, ARefresherRunningLateRenewsRatherThanWaitForWeeks) {
  Settle();  // The refresher waits for somebody to want fresh tokens.
  const int64_t seen_ms = clock_.NowMs();
  {
    LateClock late(seen_ms + 58 * kMinuteMs - 2, /*late_ms=*/3);
    firebase::test::CountingTokenListener token;
    auth()->AddIdTokenListener(&token);
    EXPECT_TRUE(WaitForRenewals(1));
    EXPECT_EQ(session_.UserData().id_token, "tok-2");
    auth()->RemoveIdTokenListener(&token);
    // Nothing may wait on the clock once it is gone.
    session_.DeleteAuth();
  }
}

TEST_F(TokenRefreshTest, TokenThroughTheFunctionRegistry) {
  bool force = false;
  Future<std::string> future;
  ASSERT_TRUE(Call(kAuthFnGetTokenAsync, &force, &future));
  EXPECT_EQ(future.status(), kFutureStatusComplete);
  EXPECT_EQ(*future.result(), "tok-1");
  EXPECT_EQ(
      data()->future_impl.LastResult(kUserFn_GetTokenFromRegistry).GetHandle(),
      future.GetHandle());
  force = true;
  ASSERT_TRUE(Call(kAuthFnGetTokenAsync, &force, &future));
  ASSERT_TRUE(WaitForFuture(future));
  EXPECT_EQ(*future.result(), "tok-2");

  auth()->SignOut();
  EXPECT_FALSE(Call(kAuthFnGetTokenAsync, &force, &future));
}

// A renewal due while the Auth is being taken apart: the refresher must be
// gone before the worker stops, or it would start a job that nobody runs
// and wait for it for ever.
TEST_F(TokenRefreshTest, DeletionStopsTheRefresherBeforeTheWorker) {
  firebase::test::CountingTokenListener token;
  auth()->AddIdTokenListener(&token);
  Settle();
  ASSERT_EQ(SecureTokenRequests(), 0);

  struct Trigger {
    firebase::test::ManualAuthClock* clock;
    AuthData* data;
    std::atomic<bool> renewal_started{false};
  } trigger{&clock_, data()};
  LogLevel level = GetLogLevel();
  void* previous_data;
  LogCallback previous = LogGetCallback(&previous_data);
  SetLogLevel(kLogLevelDebug);
  // The deletion's "Deleting Auth" line comes after it has waited for
  // pending futures and before it stops the worker: the renewal falls due
  // there.
  LogSetCallback(
      [](LogLevel, const char* message, void* context) {
        auto* trigger = static_cast<Trigger*>(context);
        if (std::string(message).rfind("Deleting Auth", 0) != 0) return;
        trigger->clock->AdvanceMs(58 * kMinuteMs);
        for (int i = 0; i < 200; ++i) {
          if (trigger->data->future_impl.LastResult(kUserFn_GetTokenRefresher)
                  .status() != kFutureStatusInvalid) {
            trigger->renewal_started = true;
            return;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      },
      &trigger);
  auto deleted = std::make_shared<Semaphore>();
  std::thread deleter([this, deleted] {
    session_.DeleteAuth();
    deleted->Post();
  });
  bool finished = deleted->TimedWait(20000);
  LogSetCallback(previous, previous_data);
  SetLogLevel(level);
  if (!finished) {
    deleter.detach();
    FAIL() << "Auth deletion hangs";
  }
  deleter.join();
  EXPECT_FALSE(trigger.renewal_started);
  EXPECT_EQ(SecureTokenRequests(), 0);
}

// Deletion while the refresher waits for its renewal: the renewal is sent,
// then cancelled with the Auth's other transfers, and the thread ends.
TEST_F(TokenRefreshTest, DeletionWhileARenewalIsOnTheWire) {
  auto release = std::make_shared<Semaphore>();
  auto arrived = std::make_shared<Semaphore>();
  service().SetHandler(FakeAuthService::kSecureToken,
                       [release, arrived](const HttpRequestRecord&) {
                         arrived->Post();
                         release->TimedWait(10000);
                         return SecureTokenReply("tok-2", "refresh-2");
                       });
  firebase::test::CountingTokenListener token;
  auth()->AddIdTokenListener(&token);
  clock_.AdvanceMs(58 * kMinuteMs);
  ASSERT_TRUE(arrived->TimedWait(10000));
  std::thread releaser([release] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    release->Post();
  });
  session_.DeleteAuth();
  releaser.join();
  EXPECT_EQ(SecureTokenRequests(), 1);
}

// Run under ThreadSanitizer: the refresher, the worker and the store's
// thread all busy while listeners come and go and the user signs out.
TEST_F(TokenRefreshTest, RefresherWorkerAndStoreTogether) {
  service().SetHandler(
      FakeAuthService::kSecureToken,
      [n = std::make_shared<std::atomic<int>>(0)](const HttpRequestRecord&) {
        int i = ++*n;
        return SecureTokenReply("tok-r" + std::to_string(i),
                                "refresh-r" + std::to_string(i));
      });
  firebase::test::CountingTokenListener wanting;
  auth()->AddIdTokenListener(&wanting);
  for (int round = 0; round < 20; ++round) {
    Future<AuthResult> signed_in =
        auth()->SignInWithEmailAndPassword("a@example.com", "pw");
    clock_.AdvanceMs(58 * kMinuteMs);
    firebase::test::CountingStateListener state;
    firebase::test::CountingTokenListener token;
    auth()->AddAuthStateListener(&state);
    auth()->AddIdTokenListener(&token);
    auth()->current_user().uid();
    auth()->RemoveIdTokenListener(&token);
    auth()->RemoveAuthStateListener(&state);
    ASSERT_TRUE(WaitForFuture(signed_in));
    auth()->SignOut();
  }
  auth()->RemoveIdTokenListener(&wanting);
  EXPECT_FALSE(auth()->current_user().is_valid());
  EXPECT_EQ(session_.StoredText(), "");
}

}  // namespace
}  // namespace auth
}  // namespace firebase
