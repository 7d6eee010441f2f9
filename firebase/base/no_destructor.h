#ifndef FIREBASE_BASE_NO_DESTRUCTOR_H_
#define FIREBASE_BASE_NO_DESTRUCTOR_H_

#include <new>
#include <type_traits>
#include <utility>

namespace firebase {

// Holds a process-wide object that is constructed on first use and never
// destroyed. Worker threads may still run while static destructors do, so
// registries and their locks must outlive them.
//
// Thread-safety: construction follows the rules of the static local that
// holds the NoDestructor; the object itself states its own.
template <typename T>
class NoDestructor {
 public:
  template <typename... Args>
  explicit NoDestructor(Args&&... args) {
    new (storage_) T(std::forward<Args>(args)...);
  }
  NoDestructor(const NoDestructor&) = delete;
  NoDestructor& operator=(const NoDestructor&) = delete;
  ~NoDestructor() = default;

  T* get() { return std::launder(reinterpret_cast<T*>(storage_)); }
  T* operator->() { return get(); }
  T& operator*() { return *get(); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace firebase

#endif  // FIREBASE_BASE_NO_DESTRUCTOR_H_
