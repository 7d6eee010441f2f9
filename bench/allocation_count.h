// Counts the process's heap allocations (malloc, calloc, realloc: libcurl
// allocates through them, and operator new does too), for benchmarks that
// report allocations per operation. Defines malloc and friends: include it
// in exactly one file of a benchmark program.
#ifndef BENCH_ALLOCATION_COUNT_H_
#define BENCH_ALLOCATION_COUNT_H_

#include <atomic>
#include <cstddef>
#include <cstdint>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
}

namespace bench {

inline std::atomic<uint64_t> g_allocations{0};

// Allocations so far, by every thread of the process.
inline uint64_t Allocations() {
  return g_allocations.load(std::memory_order_relaxed);
}

}  // namespace bench

extern "C" void* malloc(size_t size) {
  bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size) {
  bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}

extern "C" void* realloc(void* pointer, size_t size) {
  bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(pointer, size);
}

#endif  // BENCH_ALLOCATION_COUNT_H_
