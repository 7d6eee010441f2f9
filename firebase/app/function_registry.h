#ifndef FIREBASE_APP_FUNCTION_REGISTRY_H_
#define FIREBASE_APP_FUNCTION_REGISTRY_H_

#include <cstdint>
#include <map>

#include "firebase/base/mutex.h"

namespace firebase {

class App;

// Operations a service offers to the other services of the same app,
// called by a 32-bit id so that neither needs the other's headers. What
// `args` and `out` point to is agreed per id.
//
// Thread-safety: safe for concurrent use. Functions run without the
// registry's lock, so they may register or unregister functions.
class FunctionRegistry {
 public:
  typedef bool (*Function)(App* app, void* args, void* out);

  FunctionRegistry();
  ~FunctionRegistry();

  FunctionRegistry(const FunctionRegistry&) = delete;
  FunctionRegistry& operator=(const FunctionRegistry&) = delete;

  // False, and nothing changed, when `id` already has a function.
  bool RegisterFunction(uint32_t id, Function function);
  // False when `id` has no function.
  bool UnregisterFunction(uint32_t id);
  // The function's result, or false when `id` has no function.
  bool CallFunction(uint32_t id, App* app, void* args, void* out) const;

 private:
  mutable Mutex mutex_;
  std::map<uint32_t, Function> functions_;
};

}  // namespace firebase

#endif  // FIREBASE_APP_FUNCTION_REGISTRY_H_
