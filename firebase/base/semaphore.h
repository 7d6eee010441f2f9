#ifndef FIREBASE_BASE_SEMAPHORE_H_
#define FIREBASE_BASE_SEMAPHORE_H_

#include <cstdint>

#if defined(_WIN32)
// HANDLE without windows.h in every includer.
#else
#include <atomic>
#include <semaphore>
#endif

namespace firebase {

// A counting semaphore: Post adds one, the waits take one. The count is
// capped at kMaxCount (further posts are lost, as on Windows). Shared
// between a waiting caller and a job through std::shared_ptr where the job
// may outlive the caller.
//
// Thread-safety: safe for concurrent use.
class Semaphore {
 public:
  static constexpr int32_t kMaxCount = 2147483647;

  explicit Semaphore(int32_t initial_count = 0);
  ~Semaphore();

  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  void Post();
  // Waits without a time limit.
  void Wait();
  // Takes one if available without waiting; true when taken.
  bool TryWait();
  // Waits at most `milliseconds`; true when taken, false on time-out.
  bool TimedWait(int64_t milliseconds);

 private:
#if defined(_WIN32)
  void* handle_;
#else
  // The count, kept beside the semaphore's own (which it never falls
  // below), so that a post beyond the cap can be dropped.
  std::atomic<int32_t> count_;
  std::counting_semaphore<kMaxCount> semaphore_;
#endif
};

}  // namespace firebase

#endif  // FIREBASE_BASE_SEMAPHORE_H_
