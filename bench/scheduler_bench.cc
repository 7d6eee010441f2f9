// Scheduler costs: how long a job waits from Schedule() to running on an
// idle worker, and how many queued jobs the worker gets through a second.

#include <benchmark/benchmark.h>

#include <memory>

#include "firebase/base/semaphore.h"
#include "firebase/scheduler/callback.h"
#include "firebase/scheduler/scheduler.h"

namespace firebase {
namespace scheduler {
namespace {

// One job at a time: Schedule, wake the worker, run, signal back.
void BM_ScheduleToRunLatency(benchmark::State& state) {
  Scheduler scheduler;
  Semaphore ran;
  for (auto _ : state) {
    scheduler.Schedule([&ran] { ran.Post(); });
    ran.Wait();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScheduleToRunLatency)->UseRealTime();

// A batch of jobs queued from one thread, then waited for.
void BM_JobsPerSecond(benchmark::State& state) {
  const int64_t batch = state.range(0);
  Scheduler scheduler;
  int64_t counter = 0;
  for (auto _ : state) {
    for (int64_t i = 0; i < batch; ++i) {
      scheduler.Schedule([&counter] { ++counter; });
    }
    auto done = std::make_shared<Semaphore>();
    scheduler.Schedule(new callback::BlockingCallback(nullptr, done));
    done->Wait();
  }
  benchmark::DoNotOptimize(counter);
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_JobsPerSecond)->Arg(1000)->UseRealTime();

}  // namespace
}  // namespace scheduler
}  // namespace firebase
