#ifndef FIREBASE_SECURE_SAFE_REFERENCE_H_
#define FIREBASE_SECURE_SAFE_REFERENCE_H_

#include <memory>

#include "firebase/base/mutex.h"

namespace firebase {
namespace app {
namespace secure {

// A pointer to an object that queued jobs may outlive. Copies share one
// record { recursive mutex; pointer }; the owner clears the pointer under
// the mutex before it goes away, and a job holds the mutex while it uses
// the object, so the owner's destruction waits for a running job and later
// jobs find the pointer null.
//
// Thread-safety: copies may be used on any thread; GetReferenceUnsafe()
// only while holding mutex().
template <typename T>
class SafeReference {
 public:
  explicit SafeReference(T* reference)
      : record_(std::make_shared<Record>(reference)) {}

  Mutex& mutex() const { return record_->mutex; }
  T* GetReferenceUnsafe() const { return record_->reference; }
  void ClearReference() {
    MutexLock lock(record_->mutex);
    record_->reference = nullptr;
  }

 private:
  struct Record {
    explicit Record(T* reference) : reference(reference) {}
    Mutex mutex;
    T* reference;
  };

  std::shared_ptr<Record> record_;
};

}  // namespace secure
}  // namespace app
}  // namespace firebase

#endif  // FIREBASE_SECURE_SAFE_REFERENCE_H_
