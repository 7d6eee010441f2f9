// The host as a whole process, driven through the relay.
//
// BM_StartToFirstInitializeCore: from starting the executable to the
// answer of its first initializeCore (goal: under 50 ms).
// BM_IdleMemorySignedIn: resident memory of a host idle with one
// signed-in user (needs the local auth emulator).
// BM_SignInRelayVsEngine: signInWithEmailAndPassword through the relay and
// the host against the same engine call made in this process, both
// against the local auth emulator, in alternating blocks (the ratio).
// BM_RelayFlood/<shape>: one driver floods the host with small pipelined
// calls (0: for 3 s, reading its answers; 1: the same, reading none; 2: a
// 256 MiB burst of messages that want no answer, written at once) while
// another makes one call every 10 ms, until a second after the flood. Counters:
// the other's p50 and max (goal: 50 ms and 1 s), the host's resident memory
// before, its most growth during the flood (goal: 64 MiB) and its growth 5 s
// after (goal: 32 MiB).
//
// The emulator's address comes from the file MARROWSTANZA_EMULATOR_ADDRESS_FILE
// names, as in the tests: scripts/emulator start build/bench-emulator, then
// MARROWSTANZA_EMULATOR_ADDRESS_FILE=build/bench-emulator/address.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "firebase/app/app.h"
#include "firebase/auth/auth.h"
#include "firebase/base/log.h"
#include "firebase/base/semaphore.h"
#include "host/host_process.h"
#include "interface/pigeon_values.h"
#include "interface/relay_client.h"
#include "testing/temp_dir.h"
#include "testing/test_apps.h"
#include "testing/test_services.h"

namespace {

using Clock = std::chrono::steady_clock;
using flutter::EncodableList;
using flutter::EncodableValue;
using namespace std::chrono_literals;

constexpr char kCore[] = "dev.flutter.pigeon.FirebaseCoreHostApi.";
constexpr char kAuth[] =
    "dev.flutter.pigeon.firebase_auth_platform_interface.FirebaseAuthHostApi.";

// One host with the relay in a private runtime folder.
class Host {
 public:
  Host() {
    std::filesystem::permissions(runtime_.path(),
                                 std::filesystem::perms::owner_all);
    std::string address = firebase::test::EmulatorAddress();
    process_ = std::make_unique<host_testing::HostProcess>(
        std::string(MARROWSTANZA_RUN_DIR) + "/relay/Marrowstanza",
        std::vector<std::string>{},
        std::map<std::string, std::string>{
            {"XDG_RUNTIME_DIR", runtime_.path()},
            {"MARROWSTANZA_RELAY_SOCKET", runtime_.Join("relay.sock")},
            {"USE_AUTH_EMULATOR", "1"},
            {"AUTH_EMULATOR_PORT",
             address.empty() ? "9" : address.substr(address.rfind(':') + 1)}},
        runtime_.Join("host"));
    std::string error;
    auto deadline = Clock::now() + 20s;
    while (!client_ && Clock::now() < deadline) {
      client_ = relay::Client::Connect(runtime_.Join("relay.sock"), &error);
      if (!client_) std::this_thread::sleep_for(200us);
    }
  }
  ~Host() {
    client_.reset();
    process_->Signal(SIGTERM);
    process_->Wait(20s);
  }

  relay::Client* client() { return client_.get(); }
  std::string socket() const { return runtime_.Join("relay.sock"); }
  pid_t pid() const { return process_->pid(); }

  // The answer's only element, or null.
  EncodableValue Call(const std::string& channel,
                      const EncodableList& arguments) {
    const auto& s = pigeon_values::SerializerForChannel(channel);
    std::string error;
    auto answer = client_->Call(
        channel, pigeon_values::Encode(EncodableValue(arguments), s), 30s,
        &error);
    if (!answer || answer->empty()) return EncodableValue();
    auto value = pigeon_values::Decode(answer->data(), answer->size(), s);
    const auto* list = value ? std::get_if<EncodableList>(&*value) : nullptr;
    return list != nullptr && list->size() == 1 ? (*list)[0] : EncodableValue();
  }

  // The app "bench" against the emulator at `address`.
  void AuthApp(const std::string& address) {
    EncodableList options(14);
    options[0] = EncodableValue("bench-key");
    options[1] = EncodableValue("1:1:web:1");
    options[2] = EncodableValue("1");
    options[3] = EncodableValue("demo-marrowstanza");
    Call(std::string(kCore) + "initializeApp",
         {EncodableValue("bench"),
          pigeon_values::MakeRecord(pigeon_values::SerializerForChannel(kCore),
                                    "PigeonFirebaseOptions", options)});
    Call(std::string(kAuth) + "useEmulator",
         {App(), EncodableValue(address.substr(0, address.rfind(':'))),
          EncodableValue(static_cast<int64_t>(
              std::stoi(address.substr(address.rfind(':') + 1))))});
  }

  static EncodableValue App() {
    return pigeon_values::MakeRecord(
        pigeon_values::SerializerForChannel(kAuth), "AuthPigeonFirebaseApp",
        {EncodableValue("bench"), EncodableValue(), EncodableValue()});
  }

 private:
  firebase::test::TempDir runtime_;
  std::unique_ptr<host_testing::HostProcess> process_;
  std::unique_ptr<relay::Client> client_;
};

std::string Email(const char* what) {
  return std::string(what) + "-" + std::to_string(getpid()) + "-" +
         std::to_string(Clock::now().time_since_epoch().count()) +
         "@example.com";
}

void BM_StartToFirstInitializeCore(benchmark::State& state) {
  for (auto _ : state) {
    auto start = Clock::now();
    Host host;
    if (!host.client()) {
      state.SkipWithError("the host did not start");
      return;
    }
    EncodableValue apps = host.Call(std::string(kCore) + "initializeCore", {});
    auto end = Clock::now();
    if (!std::holds_alternative<EncodableList>(apps)) {
      state.SkipWithError("no answer");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}
BENCHMARK(BM_StartToFirstInitializeCore)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

long ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

void BM_IdleMemorySignedIn(benchmark::State& state) {
  std::string address = firebase::test::EmulatorAddress();
  if (address.empty()) {
    state.SkipWithError("no local auth emulator");
    return;
  }
  for (auto _ : state) {
    Host host;
    host.AuthApp(address);
    state.counters["idle_no_user_MiB"] = ResidentKiB(host.pid()) / 1024.0;
    host.Call(std::string(kAuth) + "createUserWithEmailAndPassword",
              {Host::App(), EncodableValue(Email("rss")),
               EncodableValue("secret-1")});
    std::this_thread::sleep_for(2s);  // idle
    state.counters["idle_signed_in_MiB"] = ResidentKiB(host.pid()) / 1024.0;
  }
}
BENCHMARK(BM_IdleMemorySignedIn)->Iterations(1)->Unit(benchmark::kSecond);

void BM_SignInRelayVsEngine(benchmark::State& state) {
  std::string address = firebase::test::EmulatorAddress();
  if (address.empty()) {
    state.SkipWithError("no local auth emulator");
    return;
  }
  firebase::SetLogLevel(firebase::kLogLevelWarning);
  const std::string email = Email("ratio");
  Host host;
  host.AuthApp(address);
  host.Call(std::string(kAuth) + "createUserWithEmailAndPassword",
            {Host::App(), EncodableValue(email), EncodableValue("secret-1")});

  firebase::AppOptions options = firebase::test::RequiredAppOptions();
  options.set_api_key("bench-key");
  options.set_project_id("demo-marrowstanza");
  std::unique_ptr<firebase::App> app(
      firebase::App::Create(options, "direct_bench"));
  std::unique_ptr<firebase::auth::Auth> auth(
      firebase::auth::Auth::GetAuth(app.get()));
  auth->UseEmulator(address.substr(0, address.rfind(':')),
                    std::stoi(address.substr(address.rfind(':') + 1)));
  firebase::Semaphore done;
  auto direct = [&] {
    auto future = auth->SignInWithEmailAndPassword(email.c_str(), "secret-1");
    future.OnCompletion(
        [&done](const firebase::Future<firebase::auth::AuthResult>&) {
          done.Post();
        });
    done.Wait();
    return future.error() == 0;
  };
  auto relayed = [&] {
    return pigeon_values::AsRecord(
               host.Call(std::string(kAuth) + "signInWithEmailAndPassword",
                         {Host::App(), EncodableValue(email),
                          EncodableValue("secret-1")})) != nullptr;
  };
  relayed();
  direct();
  constexpr int kBlock = 20;
  Clock::duration relay_time{}, direct_time{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < kBlock; ++i) {
      if (!relayed()) state.SkipWithError("sign-in through the relay failed");
    }
    auto t1 = Clock::now();
    for (int i = 0; i < kBlock; ++i) {
      if (!direct()) state.SkipWithError("engine sign-in failed");
    }
    auto t2 = Clock::now();
    relay_time += t1 - t0;
    direct_time += t2 - t1;
  }
  const double sign_ins = static_cast<double>(state.iterations()) * kBlock;
  state.counters["relay_ms"] =
      std::chrono::duration<double, std::milli>(relay_time).count() / sign_ins;
  state.counters["engine_ms"] =
      std::chrono::duration<double, std::milli>(direct_time).count() / sign_ins;
  state.counters["ratio"] = std::chrono::duration<double>(relay_time).count() /
                            std::chrono::duration<double>(direct_time).count();
  auth.reset();
  app.reset();
}
BENCHMARK(BM_SignInRelayVsEngine)->Unit(benchmark::kMillisecond)->MinTime(3);

// The host's resident memory, sampled every 5 ms while it lives: the
// most seen since Reset.
class ResidentSampler {
 public:
  explicit ResidentSampler(pid_t pid)
      : pid_(pid), thread_([this] {
          while (!stop_) {
            long now = ResidentKiB(pid_);
            if (now > most_) most_ = now;
            std::this_thread::sleep_for(5ms);
          }
        }) {}
  ~ResidentSampler() {
    stop_ = true;
    thread_.join();
  }
  void Reset() { most_ = ResidentKiB(pid_); }
  long most() const { return most_; }

 private:
  const pid_t pid_;
  std::atomic<bool> stop_{false};
  std::atomic<long> most_{0};
  std::thread thread_;
};

void BM_RelayFlood(benchmark::State& state) {
  const int shape = static_cast<int>(state.range(0));
  const std::string channel = std::string(kCore) + "initializeCore";
  const std::vector<uint8_t> call =
      pigeon_values::Encode(EncodableValue(EncodableList{}),
                            pigeon_values::SerializerForChannel(channel));
  // Frames of the flood, numbered unless no answer is wanted, `bytes` of
  // them at least.
  auto frames = [&](size_t bytes, bool answered) {
    std::vector<uint8_t> stream;
    for (uint32_t id = 1; stream.size() < bytes; ++id) {
      std::vector<uint8_t> frame = relay::Encode(relay::Frame{
          relay::Kind::kMessage, answered ? id : 0, channel, call});
      stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
  };
  const std::vector<uint8_t> stream = shape == 2
                                          ? frames(size_t{256} << 20, false)
                                          : frames(size_t{4} << 20, true);
  for (auto _ : state) {
    Host host;
    std::string error;
    auto flooding = relay::Client::Connect(host.socket(), &error);
    auto other = relay::Client::Connect(host.socket(), &error);
    if (!host.client() || !flooding || !other) {
      state.SkipWithError("the host did not start");
      return;
    }
    host.Call(channel, {});
    std::this_thread::sleep_for(500ms);  // settled
    ResidentSampler sampler(host.pid());
    sampler.Reset();
    const long before = ResidentKiB(host.pid());

    std::atomic<bool> flooding_done{false};
    std::thread writer([&] {
      if (shape == 2) {
        relay::WriteAll(flooding->fd(), stream);
      } else {
        auto end = Clock::now() + 3s;
        while (Clock::now() < end && relay::WriteAll(flooding->fd(), stream)) {
        }
      }
      flooding_done = true;
    });
    std::thread reader([&] {
      if (shape != 0) return;
      std::vector<uint8_t> sink(1 << 16);
      while (read(flooding->fd(), sink.data(), sink.size()) > 0) {
      }
    });
    std::vector<double> waits;
    bool unanswered = false;
    // During the flood, and for a second after, while the host may still
    // be at work on what it read.
    Clock::time_point until = Clock::time_point::max();
    while (Clock::now() < until) {
      if (flooding_done && until == Clock::time_point::max()) {
        until = Clock::now() + 1s;
      }
      auto start = Clock::now();
      auto answer = other->Call(channel, call, 30s, &error);
      if (!answer || answer->empty()) {
        unanswered = true;
        break;
      }
      waits.push_back(
          std::chrono::duration<double, std::milli>(Clock::now() - start)
              .count());
      std::this_thread::sleep_for(10ms);
    }
    // The flood ends: the driver leaves.
    shutdown(flooding->fd(), SHUT_RDWR);
    writer.join();
    reader.join();
    flooding.reset();
    const long most = sampler.most();
    std::this_thread::sleep_for(5s);
    const long after = ResidentKiB(host.pid());
    if (unanswered) state.SkipWithError("a call was not answered");
    if (waits.empty()) waits.push_back(0);
    std::sort(waits.begin(), waits.end());
    state.counters["other_calls"] = static_cast<double>(waits.size());
    state.counters["other_p50_ms"] = waits[waits.size() / 2];
    state.counters["other_max_ms"] = waits.back();
    state.counters["rss_before_MiB"] = before / 1024.0;
    state.counters["rss_growth_MiB"] = (most - before) / 1024.0;
    state.counters["rss_after_5s_growth_MiB"] = (after - before) / 1024.0;
  }
}
BENCHMARK(BM_RelayFlood)
    ->DenseRange(0, 2)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
