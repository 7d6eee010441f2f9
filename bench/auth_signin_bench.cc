// SignInWithEmailAndPassword to completion against the fake service,
// measured against the same two exchanges (verifyPassword, then
// getAccountInfo) made with bare libcurl against the same server, in
// alternating blocks of one run (goal: ratio <= 1.25). A third block makes
// the bare exchanges as a scheduler job while the caller waits for a
// semaphore the job posts: the floor of any asynchronous call, one thread
// hand-off each way (floor_ratio against bare; engine_over_floor is what
// the engine adds beyond it). With heap
// allocations per sign-in (process-wide, the fake service's included for
// both). The schema
// benchmarks show what parsing the embedded schema text costs (once per
// process now) and what building a request and reading a reply cost.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <flatbuffers/idl.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench/allocation_count.h"
#include "firebase/app/app.h"
#include "firebase/auth/auth.h"
#include "firebase/auth/auth_response.h"
#include "firebase/auth/request.fbs.inc.h"
#include "firebase/auth/requests.h"
#include "firebase/auth/response.fbs.inc.h"
#include "firebase/base/log.h"
#include "firebase/base/semaphore.h"
#include "firebase/scheduler/scheduler.h"
#include "testing/fake_auth_service.h"
#include "testing/test_apps.h"

namespace firebase {
namespace auth {
namespace {

using Clock = std::chrono::steady_clock;
using firebase::test::FakeAuthService;

FakeAuthService& Service() {
  static FakeAuthService* service = [] {
    auto* s = new FakeAuthService();
    s->ScriptSignIn(FakeAuthService::kVerifyPassword, "bench-uid",
                    "eyJhbGciOiJSUzI1NiJ9." + std::string(600, 't') + ".sig",
                    "bench@example.com");
    return s;
  }();
  return *service;
}

App* BenchApp() {
  static App* app = [] {
    SetLogLevel(kLogLevelWarning);
    return App::Create(firebase::test::RequiredAppOptions(), "bench");
  }();
  return app;
}

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// Two exchanges on one reused easy handle, as a hand-written client would
// make them.
class BareSignIn {
 public:
  BareSignIn() : easy_(curl_easy_init()) {
    headers_ = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Discard);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    std::string base = "http://127.0.0.1:" + std::to_string(Service().port());
    password_url_ = base +
                    FakeAuthService::Path(FakeAuthService::kVerifyPassword) +
                    "?key=key";
    account_url_ = base +
                   FakeAuthService::Path(FakeAuthService::kGetAccountInfo) +
                   "?key=key";
  }
  ~BareSignIn() {
    curl_easy_cleanup(easy_);
    curl_slist_free_all(headers_);
  }
  bool Run() {
    return Post(password_url_,
                "{\"email\":\"bench@example.com\",\"password\":\"pw\","
                "\"returnSecureToken\":true}") &&
           Post(account_url_,
                "{\"idToken\":\"" + std::string(620, 't') + "\"}");
  }

 private:
  bool Post(const std::string& url, const std::string& body) {
    curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, body.c_str());
    long status = 0;
    return curl_easy_perform(easy_) == CURLE_OK &&
           curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status) ==
               CURLE_OK &&
           status == 200;
  }

  CURL* easy_;
  curl_slist* headers_;
  std::string password_url_;
  std::string account_url_;
};

void BM_SignInVsBareLibcurl(benchmark::State& state) {
  std::unique_ptr<Auth> auth(Auth::GetAuth(BenchApp()));
  auth->UseEmulator("127.0.0.1", static_cast<uint32_t>(Service().port()));
  BareSignIn bare;
  // Woken by the completion, as a caller waiting for the result would be.
  Semaphore done;
  auto sign_in = [&auth, &done] {
    Future<AuthResult> future =
        auth->SignInWithEmailAndPassword("bench@example.com", "pw");
    future.OnCompletion([&done](const Future<AuthResult>&) { done.Post(); });
    done.Wait();
    return future.error() == 0;
  };
  scheduler::Scheduler worker;
  bool floor_ok = false;
  auto floor_run = [&bare, &worker, &done, &floor_ok] {
    worker.Schedule([&bare, &done, &floor_ok] {
      floor_ok = bare.Run();
      done.Post();
    });
    done.Wait();
    return floor_ok;
  };
  // Warm both connections and the worker.
  sign_in();
  bare.Run();
  floor_run();
  constexpr int kBlock = 50;
  Clock::duration engine_time{}, bare_time{}, floor_time{};
  uint64_t engine_allocations = 0, bare_allocations = 0;
  for (auto _ : state) {
    uint64_t a0 = bench::Allocations();
    auto t0 = Clock::now();
    for (int i = 0; i < kBlock; ++i) {
      if (!sign_in()) state.SkipWithError("sign-in failed");
    }
    auto t1 = Clock::now();
    uint64_t a1 = bench::Allocations();
    for (int i = 0; i < kBlock; ++i) {
      if (!bare.Run()) state.SkipWithError("bare libcurl failed");
    }
    auto t2 = Clock::now();
    uint64_t a2 = bench::Allocations();
    for (int i = 0; i < kBlock; ++i) {
      if (!floor_run()) state.SkipWithError("bare libcurl on a worker failed");
    }
    auto t3 = Clock::now();
    engine_time += t1 - t0;
    bare_time += t2 - t1;
    floor_time += t3 - t2;
    engine_allocations += a1 - a0;
    bare_allocations += a2 - a1;
  }
  double sign_ins = static_cast<double>(state.iterations()) * kBlock;
  state.counters["engine_us"] =
      std::chrono::duration<double, std::micro>(engine_time).count() / sign_ins;
  state.counters["bare_us"] =
      std::chrono::duration<double, std::micro>(bare_time).count() / sign_ins;
  state.counters["engine_allocs"] =
      static_cast<double>(engine_allocations) / sign_ins;
  state.counters["bare_allocs"] =
      static_cast<double>(bare_allocations) / sign_ins;
  auto seconds = [](Clock::duration d) {
    return std::chrono::duration<double>(d).count();
  };
  state.counters["ratio"] = seconds(engine_time) / seconds(bare_time);
  state.counters["floor_ratio"] = seconds(floor_time) / seconds(bare_time);
  state.counters["engine_over_floor"] =
      seconds(engine_time) / seconds(floor_time);
}
BENCHMARK(BM_SignInVsBareLibcurl)->Unit(benchmark::kMillisecond)->MinTime(3);

// A fixed number of sign-ins (argument 0: the engine; 1: bare libcurl)
// and nothing else, for instruction counts under callgrind: the count of
// a run of 200 less that of a run of 20, over 180, is one sign-in's (the
// fake service's work included).
void BM_SignInsForProfile(benchmark::State& state) {
  std::unique_ptr<Auth> auth(Auth::GetAuth(BenchApp()));
  auth->UseEmulator("127.0.0.1", static_cast<uint32_t>(Service().port()));
  BareSignIn bare;
  Semaphore done;
  for (auto _ : state) {
    for (int64_t i = 0; i < state.range(1); ++i) {
      if (state.range(0) == 1) {
        if (!bare.Run()) state.SkipWithError("bare libcurl failed");
        continue;
      }
      Future<AuthResult> future =
          auth->SignInWithEmailAndPassword("bench@example.com", "pw");
      future.OnCompletion([&done](const Future<AuthResult>&) { done.Post(); });
      done.Wait();
      if (future.error() != 0) state.SkipWithError("sign-in failed");
    }
  }
}
BENCHMARK(BM_SignInsForProfile)
    ->ArgsProduct({{0, 1}, {20, 200}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Parsing one schema text, as each request and reply object does.
void BM_ParseRequestSchema(benchmark::State& state) {
  for (auto _ : state) {
    flatbuffers::Parser parser;
    benchmark::DoNotOptimize(parser.Parse(kRequestSchema));
  }
}
BENCHMARK(BM_ParseRequestSchema)->Unit(benchmark::kMicrosecond);

void BM_ParseResponseSchema(benchmark::State& state) {
  for (auto _ : state) {
    flatbuffers::Parser parser;
    benchmark::DoNotOptimize(parser.Parse(kResponseSchema));
  }
}
BENCHMARK(BM_ParseResponseSchema)->Unit(benchmark::kMicrosecond);

// A whole request object: schema, record, URL, body.
void BM_BuildVerifyPasswordRequest(benchmark::State& state) {
  for (auto _ : state) {
    VerifyPasswordRequest request(*BenchApp(), "key", "a@b.c", "pw");
    benchmark::DoNotOptimize(request.post_fields().data());
  }
}
BENCHMARK(BM_BuildVerifyPasswordRequest)->Unit(benchmark::kMicrosecond);

// A whole reply object: schema, body parse, verification, unpacking.
void BM_ReadVerifyPasswordResponse(benchmark::State& state) {
  const std::string body =
      FakeAuthService::SignInBody("uid", std::string(600, 't'), "a@b.c");
  const std::string status = "HTTP/1.1 200 OK\r\n";
  for (auto _ : state) {
    VerifyPasswordResponse response;
    response.ProcessHeader(status.data(), status.size());
    response.ProcessBody(body.data(), body.size());
    response.MarkCompleted();
    benchmark::DoNotOptimize(response.IsSuccessful());
  }
}
BENCHMARK(BM_ReadVerifyPasswordResponse)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace auth
}  // namespace firebase
