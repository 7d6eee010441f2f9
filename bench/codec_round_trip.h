#ifndef BENCH_CODEC_ROUND_TRIP_H_
#define BENCH_CODEC_ROUND_TRIP_H_

#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/flutter/encodable_value.h"
#include "platform/flutter/standard_message_codec.h"

namespace bench {

// Encodes `value` with `codec` and decodes the bytes again, once per
// iteration; reports the bytes written and read and the message size.
inline void EncodeDecodeLoop(benchmark::State& state,
                             const flutter::StandardMessageCodec& codec,
                             const flutter::EncodableValue& value) {
  size_t size = 0;
  for (auto _ : state) {
    auto bytes = codec.EncodeMessage(value);
    auto decoded = codec.DecodeMessage(*bytes);
    benchmark::DoNotOptimize(decoded);
    size = bytes->size();
  }
  // Each byte is written once and read once.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size * 2));
  state.counters["message_bytes"] = static_cast<double>(size);
}

}  // namespace bench

#endif  // BENCH_CODEC_ROUND_TRIP_H_
