// Throughput of the standard codec on the messages the plugins exchange,
// and the cost of one message's round trip through the messenger.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/codec_round_trip.h"
#include "platform/flutter/basic_message_channel.h"
#include "platform/flutter/encodable_value.h"
#include "platform/flutter/standard_message_codec.h"
#include "testing/messenger_harness.h"

namespace {

using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;

// One app's description as the core plugin lists it: the name, the
// fourteen option positions, a flag and an empty map.
EncodableValue AppDescription(int index) {
  EncodableList options = {
      EncodableValue("AIzaSyA-benchmarkKey0123456789abcdefghi"),
      EncodableValue("1:123456789012:android:" + std::to_string(index)),
      EncodableValue("123456789012"),
      EncodableValue("marrowstanza-benchmark"),
      EncodableValue(),
      EncodableValue("https://marrowstanza-benchmark.firebaseio.com"),
      EncodableValue("marrowstanza-benchmark.appspot.com"),
  };
  options.resize(14);
  return EncodableValue(
      EncodableList{EncodableValue("app-" + std::to_string(index)),
                    EncodableValue(std::move(options)), EncodableValue(),
                    EncodableValue(EncodableMap{})});
}

// The answer to initializeCore with 100 apps: [[app, app, ...]].
EncodableValue HundredAppReply() {
  EncodableList apps;
  for (int i = 0; i < 100; ++i) apps.push_back(AppDescription(i));
  return EncodableValue(EncodableList{EncodableValue(std::move(apps))});
}

// initializeApp's request: the name, then the options.
EncodableValue TypicalRequest() {
  EncodableValue app = AppDescription(1);
  return EncodableValue(
      EncodableList{EncodableValue("app-1"), std::get<EncodableList>(app)[1]});
}

void BM_EncodeDecodeHundredApps(benchmark::State& state) {
  bench::EncodeDecodeLoop(state, flutter::StandardMessageCodec::GetInstance(),
                          HundredAppReply());
}
BENCHMARK(BM_EncodeDecodeHundredApps);

void BM_DecodeTypicalRequest(benchmark::State& state) {
  const auto& codec = flutter::StandardMessageCodec::GetInstance();
  std::vector<uint8_t> bytes = *codec.EncodeMessage(TypicalRequest());
  for (auto _ : state) {
    auto decoded = codec.DecodeMessage(bytes);
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * bytes.size()));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeTypicalRequest);

// A typical request delivered to a channel handler that decodes it and
// answers a short list, the answer captured on the interface side.
void BM_MessengerRoundTrip(benchmark::State& state) {
  firebase::test::MessengerHarness harness;
  flutter::BasicMessageChannel<> channel(
      harness.binary_messenger(), "bench",
      &flutter::StandardMessageCodec::GetInstance());
  channel.SetMessageHandler(
      [](const EncodableValue& message,
         const flutter::MessageReply<EncodableValue>& reply) {
        reply(EncodableValue(EncodableList{EncodableValue()}));
      });
  std::vector<uint8_t> request =
      firebase::test::EncodeMessage(TypicalRequest());
  for (auto _ : state) {
    auto reply = harness.Send("bench", request);
    benchmark::DoNotOptimize(reply);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MessengerRoundTrip);

}  // namespace
