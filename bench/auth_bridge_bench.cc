// The authentication bridge's own cost and what the platform thread feels.
//
// BM_BridgeVsEngineSignIn: signInWithEmailAndPassword from request bytes to
// reply bytes through the messenger and the plugin, against the same
// engine call made directly, both against the local fake service, in
// alternating blocks of one run (goal: ratio <= 1.05).
//
// BM_StartupStall: start-up with a stored user whose ID token has expired
// and a token endpoint that answers after 2 s. Every platform-thread step
// of start-up (the Auth's creation, registering and listening to both
// streams, a token request, a reload, the language code) is timed; the
// longest is the stall the interface would feel (goal: under 16 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bridges/auth/conversions.h"
#include "bridges/auth/firebase_auth_plugin.h"
#include "bridges/auth/firebase_auth_plugin_c_api.h"
#include "bridges/auth/host_api.h"
#include "bridges/pigeon/host_api.h"
#include "bridges/pigeon/wire.h"
#include "firebase/app/app.h"
#include "firebase/auth/auth.h"
#include "firebase/base/log.h"
#include "firebase/base/semaphore.h"
#include "testing/fake_auth_session.h"
#include "testing/manual_auth_clock.h"
#include "testing/messenger_harness.h"
#include "testing/wire_bytes.h"

namespace firebase_auth_windows {
namespace {

using Clock = std::chrono::steady_clock;
using firebase::test::FakeAuthService;
using firebase::test::FakeAuthSession;
using firebase::test::MessengerHarness;
namespace wire = firebase::test::wire;

std::string HostChannel(const std::string& method) {
  return "dev.flutter.pigeon.firebase_auth_platform_interface."
         "FirebaseAuthHostApi." +
         method;
}
std::string UserChannel(const std::string& method) {
  return "dev.flutter.pigeon.firebase_auth_platform_interface."
         "FirebaseAuthUserHostApi." +
         method;
}

wire::Bytes App(const std::string& name) {
  return wire::Record(128, {wire::String(name), wire::Null(), wire::Null()});
}

void BM_BridgeVsEngineSignIn(benchmark::State& state) {
  FakeAuthSession session("bridge_bench");
  firebase::SetLogLevel(firebase::kLogLevelWarning);
  session.service().ScriptSignIn(
      FakeAuthService::kVerifyPassword, "bench-uid",
      "eyJhbGciOiJSUzI1NiJ9." + std::string(600, 't') + ".sig",
      "bench@example.com");
  MessengerHarness harness;
  FirebaseAuthPluginCApiRegisterWithRegistrar(harness.registrar());
  firebase::SetLogLevel(firebase::kLogLevelWarning);  // raised by the plugin
  const wire::Bytes request =
      wire::List({App("bridge_bench"), wire::String("bench@example.com"),
                  wire::String("pw")});
  const std::string channel = HostChannel("signInWithEmailAndPassword");
  auto bridge = [&] {
    firebase::test::ChannelReply reply = harness.Send(channel, request);
    return reply.received && reply.bytes.size() > 3 && reply.bytes[2] == 141;
  };
  firebase::Semaphore done;
  auto direct = [&] {
    firebase::Future<firebase::auth::AuthResult> future =
        session.auth()->SignInWithEmailAndPassword("bench@example.com", "pw");
    future.OnCompletion(
        [&done](const firebase::Future<firebase::auth::AuthResult>&) {
          done.Post();
        });
    done.Wait();
    return future.error() == 0;
  };
  bridge();
  direct();
  constexpr int kBlock = 50;
  Clock::duration bridge_time{}, direct_time{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < kBlock; ++i) {
      if (!bridge()) state.SkipWithError("bridge sign-in failed");
    }
    auto t1 = Clock::now();
    for (int i = 0; i < kBlock; ++i) {
      if (!direct()) state.SkipWithError("engine sign-in failed");
    }
    auto t2 = Clock::now();
    bridge_time += t1 - t0;
    direct_time += t2 - t1;
  }
  const double sign_ins = static_cast<double>(state.iterations()) * kBlock;
  state.counters["bridge_us"] =
      std::chrono::duration<double, std::micro>(bridge_time).count() / sign_ins;
  state.counters["engine_us"] =
      std::chrono::duration<double, std::micro>(direct_time).count() / sign_ins;
  state.counters["ratio"] = std::chrono::duration<double>(bridge_time).count() /
                            std::chrono::duration<double>(direct_time).count();
  harness.ShutDown();
}
BENCHMARK(BM_BridgeVsEngineSignIn)->Unit(benchmark::kMillisecond)->MinTime(3);

// The parts of the bridge's own work per sign-in: the request decoded and
// the app's Auth looked up; the result converted and the reply encoded.
void BM_RequestDecodeAndAuthLookup(benchmark::State& state) {
  FakeAuthSession session("parts_bench");
  firebase::SetLogLevel(firebase::kLogLevelWarning);
  const wire::Bytes request =
      wire::List({App("parts_bench"), wire::String("bench@example.com"),
                  wire::String("pw")});
  const auto& codec = FirebaseAuthHostApi::SharedCodec();
  for (auto _ : state) {
    std::unique_ptr<flutter::EncodableValue> message =
        codec.DecodeMessage(request);
    const auto& list = std::get<flutter::EncodableList>(*message);
    AuthPigeonFirebaseApp app = *pigeon::ReadAs<AuthPigeonFirebaseApp>(list[0]);
    benchmark::DoNotOptimize(AuthForApp(app));
  }
}
BENCHMARK(BM_RequestDecodeAndAuthLookup)->Unit(benchmark::kMicrosecond);

void BM_ReplyConversionAndEncoding(benchmark::State& state) {
  FakeAuthSession session("reply_bench");
  firebase::SetLogLevel(firebase::kLogLevelWarning);
  firebase::Future<firebase::auth::AuthResult> signed_in = session.SignIn(
      "bench-uid", "eyJhbGciOiJSUzI1NiJ9." + std::string(600, 't') + ".sig",
      "bench@example.com");
  const auto& codec = FirebaseAuthHostApi::SharedCodec();
  for (auto _ : state) {
    flutter::EncodableValue reply = pigeon::SuccessReply(
        pigeon::ToWire(UserCredentialFromAuthResult(*signed_in.result())));
    benchmark::DoNotOptimize(codec.EncodeMessage(reply));
  }
}
BENCHMARK(BM_ReplyConversionAndEncoding)->Unit(benchmark::kMicrosecond);

int64_t RealNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void BM_StartupStall(benchmark::State& state) {
  firebase::test::ManualAuthClock clock(RealNowMs());
  FakeAuthSession session("stall_bench");
  firebase::SetLogLevel(firebase::kLogLevelWarning);
  double longest_ms = 0;
  double first_event_ms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A stored user whose token has long expired, and a slow renewal.
    session.SignIn("stall-uid", "tok-old", "stall@example.com");
    session.DeleteAuth();
    clock.AdvanceMs(2 * 3600 * 1000);
    firebase::test::HttpReply renewal;
    renewal.body = R"({"id_token":"tok-new","refresh_token":"refresh-new",)"
                   R"("expires_in":"3600"})";
    renewal.delay_ms = 2000;
    session.service().SetReply(FakeAuthService::kSecureToken, renewal);
    MessengerHarness harness;
    state.ResumeTiming();

    const auto start = Clock::now();
    std::vector<double> steps;
    auto step = [&steps](auto&& run) {
      const auto t0 = Clock::now();
      run();
      steps.push_back(
          std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    };
    const wire::Bytes app = wire::List({App("stall_bench")});
    std::vector<std::shared_ptr<firebase::test::PendingReply>> replies;
    step([&] {
      FirebaseAuthPluginCApiRegisterWithRegistrar(harness.registrar());
    });
    step([&] {
      session.CreateAuth(/*hold_load=*/true);
      session.ReleaseLoad();
    });
    const std::string state_channel =
        "firebase_auth_plugin/auth-state/stall_bench";
    const std::string token_channel =
        "firebase_auth_plugin/id-token/stall_bench";
    step([&] {
      replies.push_back(
          harness.SendAsync(HostChannel("registerAuthStateListener"), app));
    });
    step([&] {
      replies.push_back(harness.SendAsync(
          state_channel, firebase::test::EncodeMethodCall("listen")));
    });
    step([&] {
      replies.push_back(
          harness.SendAsync(HostChannel("registerIdTokenListener"), app));
    });
    step([&] {
      replies.push_back(harness.SendAsync(
          token_channel, firebase::test::EncodeMethodCall("listen")));
    });
    step([&] {
      replies.push_back(harness.SendAsync(
          UserChannel("getIdToken"),
          wire::List({App("stall_bench"), wire::Bool(false)})));
    });
    step([&] {
      replies.push_back(harness.SendAsync(UserChannel("reload"), app));
    });
    step([&] {
      replies.push_back(harness.SendAsync(
          HostChannel("setLanguageCode"),
          wire::List({App("stall_bench"), wire::String("fr")})));
    });
    longest_ms =
        std::max(longest_ms, *std::max_element(steps.begin(), steps.end()));
    harness.WaitForSent(state_channel, 1, std::chrono::seconds(10));
    first_event_ms =
        std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    for (const auto& reply : replies) {
      if (!reply->Wait(std::chrono::seconds(10)).received) {
        state.SkipWithError("a request was never answered");
      }
    }
    state.PauseTiming();
    harness.ShutDown();
    state.ResumeTiming();
  }
  state.counters["longest_stall_ms"] = longest_ms;
  state.counters["first_event_ms"] = first_event_ms;
}
BENCHMARK(BM_StartupStall)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace firebase_auth_windows
