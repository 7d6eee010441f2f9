// The curl transport against bare libcurl, each measured in the same run
// against the same local server:
//  - one TransportCurl::Perform against one easy perform on a reused
//    handle (goal: ratio <= 1.15);
//  - eight callers on eight threads against eight bare easy handles on
//    eight threads (goal: throughput ratio >= 4);
//  - the latency a request gains when another transfer is in flight
//    (goal: < 0.1 ms), and the same with bare handles, which is what a
//    second transfer costs the machine and the server by themselves.
// The first also counts heap allocations per exchange, process-wide (the
// test server's included, the same for both), and connections opened per
// exchange (0 when every exchange reuses its connection).
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "bench/allocation_count.h"
#include "bench/connect_count.h"
#include "firebase/rest/transport_curl.h"
#include "testing/test_http_server.h"

namespace firebase {
namespace rest {
namespace {

using Clock = std::chrono::steady_clock;
using firebase::test::HttpReply;
using firebase::test::TestHttpServer;

const char kRequestBody[] =
    "{\"email\":\"someone@example.com\",\"password\":\"secret\","
    "\"returnSecureToken\":true}";

TestHttpServer& Server() {
  static TestHttpServer* server = [] {
    auto* s = new TestHttpServer(48);
    HttpReply reply;
    reply.body = std::string(
                     "{\"kind\":\"identitytoolkit#VerifyPasswordResponse\","
                     "\"localId\":\"abc\",\"idToken\":\"") +
                 std::string(600, 't') + "\",\"expiresIn\":\"3600\"}";
    s->SetReply("POST", "/fast", reply);
    reply.delay_ms = 300;
    s->SetReply("POST", "/slow", reply);
    return s;
  }();
  return *server;
}

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// A bare easy handle, reused for every request.
class BareClient {
 public:
  explicit BareClient(const std::string& url) : easy_(curl_easy_init()) {
    curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, kRequestBody);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Discard);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    headers_ = curl_slist_append(nullptr, "Content-Type:application/json");
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
  }
  ~BareClient() {
    curl_easy_cleanup(easy_);
    curl_slist_free_all(headers_);
  }
  bool Perform() { return curl_easy_perform(easy_) == CURLE_OK; }

 private:
  CURL* easy_;
  curl_slist* headers_;
};

// One exchange as the authentication engine makes it: a fresh transport,
// request and response.
bool TransportExchange(const std::string& url) {
  TransportCurl transport;
  Request request;
  request.set_url(url.c_str());
  request.set_method("POST");
  request.add_header("Content-Type", "application/json");
  request.set_post_fields(kRequestBody);
  Response response;
  transport.Perform(&request, &response);
  return response.status() == 200;
}

class LayerScope {
 public:
  LayerScope() { InitTransportCurl(); }
  ~LayerScope() { CleanupTransportCurl(); }
};

void BM_PerformVsBareEasy(benchmark::State& state) {
  LayerScope layer;
  std::string url = Server().Url("/fast");
  BareClient bare(url);
  // Warm both connections.
  TransportExchange(url);
  bare.Perform();
  // Alternating blocks, so that both see the same machine load, each run
  // the way its users would run it: many exchanges in a row.
  constexpr int kBlock = 100;
  Clock::duration transport_time{}, bare_time{};
  uint64_t transport_allocations = 0, bare_allocations = 0;
  uint64_t transport_connects = 0, bare_connects = 0;
  for (auto _ : state) {
    uint64_t c0 = bench::Connects();
    uint64_t a0 = bench::Allocations();
    auto t0 = Clock::now();
    for (int i = 0; i < kBlock; ++i) {
      if (!TransportExchange(url)) state.SkipWithError("transport failed");
    }
    auto t1 = Clock::now();
    uint64_t a1 = bench::Allocations();
    uint64_t c1 = bench::Connects();
    for (int i = 0; i < kBlock; ++i) {
      if (!bare.Perform()) state.SkipWithError("bare libcurl failed");
    }
    auto t2 = Clock::now();
    uint64_t a2 = bench::Allocations();
    uint64_t c2 = bench::Connects();
    transport_time += t1 - t0;
    bare_time += t2 - t1;
    transport_allocations += a1 - a0;
    bare_allocations += a2 - a1;
    transport_connects += c1 - c0;
    bare_connects += c2 - c1;
  }
  double count = static_cast<double>(state.iterations()) * kBlock;
  state.counters["transport_us"] = Seconds(transport_time) * 1e6 / count;
  state.counters["bare_us"] = Seconds(bare_time) * 1e6 / count;
  state.counters["transport_allocs"] =
      static_cast<double>(transport_allocations) / count;
  state.counters["bare_allocs"] = static_cast<double>(bare_allocations) / count;
  state.counters["transport_connects"] =
      static_cast<double>(transport_connects) / count;
  state.counters["bare_connects"] = static_cast<double>(bare_connects) / count;
  state.counters["ratio"] = Seconds(transport_time) / Seconds(bare_time);
}
BENCHMARK(BM_PerformVsBareEasy)->Iterations(30)->UseRealTime();

// A fixed number of exchanges (argument 0: the transport; 1: a bare easy
// handle) and nothing else, for instruction counts under callgrind: the
// count of a run of 200 less that of a run of 20, over 180, is one
// exchange's (the server's work included).
void BM_ExchangesForProfile(benchmark::State& state) {
  LayerScope layer;
  std::string url = Server().Url("/fast");
  BareClient bare(url);
  for (auto _ : state) {
    for (int64_t i = 0; i < state.range(1); ++i) {
      bool ok = state.range(0) == 1 ? bare.Perform() : TransportExchange(url);
      if (!ok) state.SkipWithError("exchange failed");
    }
  }
}
BENCHMARK(BM_ExchangesForProfile)
    ->ArgsProduct({{0, 1}, {20, 200}})
    ->Iterations(1)
    ->UseRealTime();

// `threads` threads each making `per_thread` exchanges with `exchange`;
// the elapsed time.
template <typename Exchange>
Clock::duration RunThreads(int threads, int per_thread, Exchange exchange) {
  std::atomic<bool> go{false};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      auto state = exchange.Prepare(t);
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < per_thread; ++i) exchange.Run(state);
    });
  }
  auto start = Clock::now();
  go = true;
  for (auto& worker : workers) worker.join();
  return Clock::now() - start;
}

void BM_EightCallersVsEightBareHandles(benchmark::State& state) {
  LayerScope layer;
  constexpr int kThreads = 8;
  constexpr int kPerThread = 100;
  std::string url = Server().Url("/fast");
  struct TransportWork {
    std::string url;
    int Prepare(int) const { return 0; }
    void Run(int) const { TransportExchange(url); }
  };
  struct BareWork {
    std::string url;
    std::shared_ptr<BareClient> Prepare(int) const {
      auto client = std::make_shared<BareClient>(url);
      client->Perform();  // Warm its connection outside the clock.
      return client;
    }
    void Run(const std::shared_ptr<BareClient>& client) const {
      client->Perform();
    }
  };
  Clock::duration transport_time{}, bare_time{};
  for (auto _ : state) {
    transport_time += RunThreads(kThreads, kPerThread, TransportWork{url});
    bare_time += RunThreads(kThreads, kPerThread, BareWork{url});
  }
  double exchanges =
      static_cast<double>(state.iterations()) * kThreads * kPerThread;
  double transport_rate = exchanges / Seconds(transport_time);
  double bare_rate = exchanges / Seconds(bare_time);
  state.counters["transport_per_s"] = transport_rate;
  state.counters["bare_per_s"] = bare_rate;
  state.counters["ratio"] = transport_rate / bare_rate;
}
BENCHMARK(BM_EightCallersVsEightBareHandles)->Iterations(10)->UseRealTime();

void BM_AddedLatencyWhileAnotherTransferRuns(benchmark::State& state) {
  LayerScope layer;
  std::string fast = Server().Url("/fast");
  std::string slow = Server().Url("/slow");
  TransportExchange(fast);
  Clock::duration alone{}, beside{};
  int64_t count = 0;
  uint64_t beside_connects = 0;
  for (auto _ : state) {
    // Both measured exchanges follow the same pause, so that both start
    // on an equally cold thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto t0 = Clock::now();
    TransportExchange(fast);
    alone += Clock::now() - t0;

    // A transfer that stays in flight (the server holds it 300 ms) while
    // the measured one is queued and performed.
    auto background =
        std::async(std::launch::async, [&slow] { TransportExchange(slow); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    uint64_t c0 = bench::Connects();
    auto t1 = Clock::now();
    TransportExchange(fast);
    beside += Clock::now() - t1;
    beside_connects += bench::Connects() - c0;
    background.get();
    ++count;
  }
  state.counters["alone_us"] = Seconds(alone) * 1e6 / count;
  state.counters["beside_us"] = Seconds(beside) * 1e6 / count;
  state.counters["beside_connects"] =
      static_cast<double>(beside_connects) / count;
  state.counters["added_ms"] = (Seconds(beside) - Seconds(alone)) * 1e3 / count;
}
BENCHMARK(BM_AddedLatencyWhileAnotherTransferRuns)
    ->Iterations(30)
    ->UseRealTime();

// The same with bare easy handles (one per thread, each its own
// connection): what a second transfer in flight costs the machine and the
// server by themselves, beside what it costs the transport.
void BM_AddedLatencyBare(benchmark::State& state) {
  BareClient fast(Server().Url("/fast"));
  BareClient slow(Server().Url("/slow"));
  fast.Perform();
  Clock::duration alone{}, beside{};
  int64_t count = 0;
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto t0 = Clock::now();
    fast.Perform();
    alone += Clock::now() - t0;

    auto background =
        std::async(std::launch::async, [&slow] { slow.Perform(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto t1 = Clock::now();
    fast.Perform();
    beside += Clock::now() - t1;
    background.get();
    ++count;
  }
  state.counters["alone_us"] = Seconds(alone) * 1e6 / count;
  state.counters["beside_us"] = Seconds(beside) * 1e6 / count;
  state.counters["added_ms"] = (Seconds(beside) - Seconds(alone)) * 1e3 / count;
}
BENCHMARK(BM_AddedLatencyBare)->Iterations(30)->UseRealTime();

}  // namespace
}  // namespace rest
}  // namespace firebase
