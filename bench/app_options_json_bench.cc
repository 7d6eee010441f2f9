// Reading a console-made configuration: the schema is parsed anew on every
// load, which is what this measures.
#include <benchmark/benchmark.h>

#include <string>

#include "firebase/app/app_options.h"
#include "firebase/base/log.h"

namespace {

constexpr char kConfig[] = R"({
  "project_info": {"project_number": "123456789012",
    "firebase_url": "https://marrow-demo.firebaseio.com",
    "project_id": "marrow-demo", "storage_bucket": "marrow-demo.appspot.com"},
  "client": [{"client_info": {"mobilesdk_app_id": "1:123456789012:android:abc",
      "android_client_info": {"package_name": "com.example.marrow"}},
    "oauth_client": [{"client_id": "web.apps.example.com", "client_type": 3}],
    "api_key": [{"current_key": "AIzaDemoKey"}],
    "services": {"analytics_service": {"status": 2,
      "analytics_property": {"tracking_id": "UA-1-1"}},
      "appinvite_service": {"status": 1}}}],
  "configuration_version": "1"})";

void BM_LoadFromJsonConfig(benchmark::State& state) {
  for (auto _ : state) {
    firebase::AppOptions options;
    benchmark::DoNotOptimize(
        firebase::AppOptions::LoadFromJsonConfig(kConfig, &options));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(sizeof(kConfig) - 1));
}
BENCHMARK(BM_LoadFromJsonConfig);

}  // namespace
