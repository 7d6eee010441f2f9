// The core plugin's messages through its own codec (records 128 and 129),
// and one request's round trip through the messenger and the plugin.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/codec_round_trip.h"
#include "bridges/core/firebase_core_plugin.h"
#include "bridges/core/firebase_core_plugin_c_api.h"
#include "bridges/core/host_api.h"
#include "bridges/core/records.h"
#include "bridges/pigeon/arguments.h"
#include "firebase/app/app.h"
#include "testing/config_dir.h"
#include "testing/messenger_harness.h"
#include "testing/test_apps.h"

namespace {

using firebase_core_windows::FirebaseCoreHostApi;
using firebase_core_windows::PigeonFirebaseOptions;
using firebase_core_windows::PigeonInitializeResponse;
using flutter::CustomEncodableValue;
using flutter::EncodableList;
using flutter::EncodableValue;

PigeonFirebaseOptions TypicalOptions(int index) {
  PigeonFirebaseOptions options(
      "AIzaSyA-benchmarkKey0123456789abcdefghi",
      "1:123456789012:android:" + std::to_string(index), "123456789012",
      "marrowstanza-benchmark");
  options.set_database_url("https://marrowstanza-benchmark.firebaseio.com");
  options.set_storage_bucket("marrowstanza-benchmark.appspot.com");
  return options;
}

// initializeCore's answer with 100 apps: [[129 app, 129 app, ...]].
EncodableValue HundredAppReply() {
  EncodableList apps;
  for (int i = 0; i < 100; ++i) {
    apps.push_back(CustomEncodableValue(
        PigeonInitializeResponse("app-" + std::to_string(i), TypicalOptions(i),
                                 flutter::EncodableMap())));
  }
  return EncodableValue(EncodableList{EncodableValue(std::move(apps))});
}

void BM_InitializeCoreReplyEncodeDecode(benchmark::State& state) {
  bench::EncodeDecodeLoop(state, FirebaseCoreHostApi::SharedCodec(),
                          HundredAppReply());
}
BENCHMARK(BM_InitializeCoreReplyEncodeDecode);

// initializeApp's request decoded and its arguments taken, as the handler
// does before it calls the plugin.
void BM_DecodeInitializeAppRequest(benchmark::State& state) {
  const auto& codec = FirebaseCoreHostApi::SharedCodec();
  std::vector<uint8_t> bytes =
      *codec.EncodeMessage(EncodableValue(EncodableList{
          EncodableValue("app-1"), CustomEncodableValue(TypicalOptions(1))}));
  for (auto _ : state) {
    auto message = codec.DecodeMessage(bytes);
    pigeon::Arguments args(*message);
    auto name = args.Required<std::string>(0, "app_name");
    auto options =
        args.Required<PigeonFirebaseOptions>(1, "initialize_app_request");
    benchmark::DoNotOptimize(name);
    benchmark::DoNotOptimize(options);
  }
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * bytes.size()));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeInitializeAppRequest);

// initializeCore with one app, from the request's bytes to the reply's.
void BM_InitializeCoreRoundTrip(benchmark::State& state) {
  firebase::test::ConfigDir config;
  std::unique_ptr<firebase::App> app(
      firebase::App::Create(firebase::test::RequiredAppOptions(), "bench"));
  auto harness = std::make_unique<firebase::test::MessengerHarness>();
  FirebaseCorePluginCApiRegisterWithRegistrar(harness->registrar());
  const std::string channel =
      "dev.flutter.pigeon.FirebaseCoreHostApi.initializeCore";
  const std::vector<uint8_t> request;
  for (auto _ : state) {
    auto reply = harness->Send(channel, request);
    benchmark::DoNotOptimize(reply);
  }
  state.SetItemsProcessed(state.iterations());
  harness.reset();
}
BENCHMARK(BM_InitializeCoreRoundTrip);

}  // namespace
