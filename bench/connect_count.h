// Counts the process's outgoing connections (connect calls; libcurl makes
// one per new connection), for benchmarks that check that connections are
// reused. Defines connect: include it in exactly one file of a benchmark
// program.
#ifndef BENCH_CONNECT_COUNT_H_
#define BENCH_CONNECT_COUNT_H_

#include <dlfcn.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdint>

namespace bench {

inline std::atomic<uint64_t> g_connects{0};

// Connections opened so far, by every thread of the process.
inline uint64_t Connects() {
  return g_connects.load(std::memory_order_relaxed);
}

}  // namespace bench

extern "C" int connect(int fd, const sockaddr* address, socklen_t length) {
  using Connect = int (*)(int, const sockaddr*, socklen_t);
  static const auto real =
      reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "connect"));
  bench::g_connects.fetch_add(1, std::memory_order_relaxed);
  return real(fd, address, length);
}

#endif  // BENCH_CONNECT_COUNT_H_
