#ifndef FIREBASE_BASE_THREAD_OWNED_H_
#define FIREBASE_BASE_THREAD_OWNED_H_

#include <cstdint>
#include <memory>

namespace firebase {

namespace internal {
// Per system: a key whose value, when a thread that set it ends, is handed
// to `deleter` (a pthread key; a fiber-local slot on Windows). kNoThreadKey
// when the system has none left; such a key holds nothing.
extern const uintptr_t kNoThreadKey;
uintptr_t MakeThreadKey(void (*deleter)(void*));
void* GetThreadValue(uintptr_t key);
bool SetThreadValue(uintptr_t key, void* value);
}  // namespace internal

// One object per thread, made by the thread that uses it and deleted when
// that thread ends, through the system's own thread-exit hook.
//
// Why not a C++ thread_local object: under mingw-w64's emulated TLS the
// storage of a thread_local is freed at thread exit before its destructor
// runs, which then reads freed memory (seen as crashes of threads that had
// done HTTP). thread_local stays right for values with nothing to destroy
// (pointers, numbers, flags); objects go here. scripts/check-layers holds
// the code to that.
//
// Thread-safety: safe; each thread sees and replaces only its own object.
// A ThreadOwned lives for the process (hold it in a NoDestructor): its key
// is never given back, so that threads still running at exit keep theirs.
template <typename T>
class ThreadOwned {
 public:
  ThreadOwned() : key_(internal::MakeThreadKey(&Delete)) {}
  ThreadOwned(const ThreadOwned&) = delete;
  ThreadOwned& operator=(const ThreadOwned&) = delete;

  // The calling thread's object, or null before it has one.
  T* get() const { return static_cast<T*>(internal::GetThreadValue(key_)); }

  // Makes `object` the calling thread's object, deleting the previous one,
  // and returns it; null (and `object` deleted) when the system gave no
  // key.
  T* reset(std::unique_ptr<T> object) {
    T* previous = get();
    if (!internal::SetThreadValue(key_, object.get())) return nullptr;
    delete previous;
    return object.release();
  }

 private:
  static void Delete(void* object) { delete static_cast<T*>(object); }

  const uintptr_t key_;
};

}  // namespace firebase

#endif  // FIREBASE_BASE_THREAD_OWNED_H_
