// Variant JSON conversion of a 1 KB object shaped like an identity
// provider's user profile: parse, write, and the round trip of both.

#include <benchmark/benchmark.h>

#include <string>

#include "firebase/util/variant.h"
#include "firebase/util/variant_json.h"

namespace firebase {
namespace {

// Builds the fixed text every benchmark here parses. It holds one user with three provider
// entries, each with an escaped non-ASCII character in its display name, and a score array that
// mixes integer, fractional, negative and exponent forms. The parser therefore meets strings,
// booleans, nested objects and lists, and every number form in one pass.
std::string ProfileJson() {
  std::string json = "{\"kind\": \"identitytoolkit#GetAccountInfoResponse\",";
  json += "\"users\": [{\"localId\": \"ZY1rJK0eYLg4Xr3mBX4qsIfAzu83\",";
  json += "\"email\": \"ann.example@example.com\", \"emailVerified\": true,";
  json +=
      "\"displayName\": \"Ann Example\", \"photoUrl\": "
      "\"https://example.com/photos/ann/profile-picture.jpg\",";
  json +=
      "\"passwordUpdatedAt\": 1700000000123.0, \"validSince\": "
      "\"1700000000\", \"disabled\": false,";
  json +=
      "\"lastLoginAt\": \"1700000100000\", \"createdAt\": "
      "\"1690000000000\", \"customAuth\": false,";
  json += "\"providerUserInfo\": [";
  // Every entry after the first gets its comma before it, so the three entries form a valid JSON
  // array with no trailing comma.
  for (int i = 0; i < 3; ++i) {
    if (i > 0) json += ",";
    json += "{\"providerId\": \"provider" + std::to_string(i) +
            ".example.com\", \"federatedId\": \"10" + std::to_string(i) +
            "23456789012345678\", \"email\": \"ann" + std::to_string(i) +
            "@example.com\", \"rawId\": \"" + std::to_string(i) +
            "9876543210\", \"displayName\": \"Ann \\u00c9xample\"}";
  }
  json += "], \"scores\": [1, 2, 3, 4.5, -6, 7e10, 8, 9]}]}";
  return json;
}

// Times parsing alone. DoNotOptimize keeps each parsed result from being discarded, and the byte
// rate counts the input text once per iteration.
void BM_JsonToVariant(benchmark::State& state) {
  const std::string json = ProfileJson();
  for (auto _ : state) {
    benchmark::DoNotOptimize(JsonToVariant(json.c_str()));
  }
  state.SetBytesProcessed(state.iterations() * json.size());
}
BENCHMARK(BM_JsonToVariant);

void BM_VariantToJson(benchmark::State& state) {
  // The profile is parsed once, outside the loop, so only writing is timed. No byte rate is set
  // because the size of the written text is never taken.
  const Variant profile = JsonToVariant(ProfileJson().c_str());
  for (auto _ : state) {
    benchmark::DoNotOptimize(VariantToJson(profile));
  }
}
BENCHMARK(BM_VariantToJson);

void BM_JsonRoundTrip1KB(benchmark::State& state) {
  const std::string json = ProfileJson();
  // The counter reports the real size of the text, which the benchmark's name gives only roughly.
  state.counters["json_bytes"] = static_cast<double>(json.size());
  for (auto _ : state) {
    // Each iteration parses and then writes the result back, so both directions fall within one
    // timed step.
    benchmark::DoNotOptimize(VariantToJson(JsonToVariant(json.c_str())));
  }
  state.SetBytesProcessed(state.iterations() * json.size());
}
BENCHMARK(BM_JsonRoundTrip1KB);

}  // namespace
}  // namespace firebase
