// The cost of one asynchronous operation's future, and of reading a last
// result back.
#include <benchmark/benchmark.h>

#include "firebase/futures/future.h"
#include "firebase/futures/reference_counted_future_impl.h"

namespace firebase {
namespace {

// Allocate a future at an operation index, register one callback through
// the Future, complete it with a result (the callback runs), release it.
void BM_AllocateCompleteRunCallback(benchmark::State& state) {
  ReferenceCountedFutureImpl impl(1);
  int64_t seen = 0;
  for (auto _ : state) {
    FutureHandle handle = impl.AllocFuture<int>(0);
    Future<int> future(&impl, handle);
    future.OnCompletion(
        [&seen](const Future<int>& done) { seen += *done.result(); });
    impl.CompleteWithResult(handle, 0, "", 1);
  }
  benchmark::DoNotOptimize(seen);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AllocateCompleteRunCallback);

// The same with a plain callback through the API, without a Future object.
void BM_AllocateCompleteRunPlainCallback(benchmark::State& state) {
  ReferenceCountedFutureImpl impl(1);
  int64_t seen = 0;
  for (auto _ : state) {
    FutureHandle handle = impl.AllocFuture<int>(0);
    impl.AddCompletionCallback(
        handle,
        [](const Future<void>& done, void* data) {
          *static_cast<int64_t*>(data) +=
              *static_cast<const int*>(done.result());
        },
        &seen, nullptr, true);
    impl.CompleteWithResult(handle, 0, "", 1);
  }
  benchmark::DoNotOptimize(seen);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AllocateCompleteRunPlainCallback);

void BM_LastResultCopy(benchmark::State& state) {
  ReferenceCountedFutureImpl impl(1);
  impl.CompleteWithResult(impl.AllocFuture<int>(0), 0, "", 1);
  for (auto _ : state) {
    Future<void> last = impl.LastResult(0);
    benchmark::DoNotOptimize(last.result());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LastResultCopy);

}  // namespace
}  // namespace firebase
